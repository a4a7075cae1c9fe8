#pragma once

#include <memory>

#include "app/runtime/screen.h"

namespace tarvo {

class frmGenericContinue : public Screen {
public:
    explicit frmGenericContinue(Context& context);
    ~frmGenericContinue() override;

protected:
    void Form_Load() override;
    platform::Window& window() override;

private:
    std::unique_ptr<platform::Window> window_;
};

}  // namespace tarvo
