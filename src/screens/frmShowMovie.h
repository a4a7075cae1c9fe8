#pragma once

#include <memory>

#include "app/runtime/screen.h"

namespace tarvo {

class frmShowMovie : public Screen {
public:
    explicit frmShowMovie(Context& context);
    ~frmShowMovie() override;

protected:
    void Form_Load() override;
    platform::Window& window() override;

private:
    std::unique_ptr<platform::Window> window_;
};

}  // namespace tarvo
