#pragma once

#include <memory>

#include "app/runtime/screen.h"

namespace tarvo {

class frmGenericStart : public Screen {
public:
    explicit frmGenericStart(Context& context);
    ~frmGenericStart() override;

protected:
    void Form_Load() override;
    platform::Window& window() override;

private:
    std::unique_ptr<platform::Window> window_;
};

}  // namespace tarvo
