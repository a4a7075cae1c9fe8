#pragma once

#include <memory>

#include "app/runtime/screen.h"

namespace tarvo {

class frmMainMenu : public Screen {
public:
    explicit frmMainMenu(Context& context);
    ~frmMainMenu() override;

protected:
    void Form_Load() override;
    platform::Window& window() override;

private:
    std::unique_ptr<platform::Window> window_;
};

}  // namespace tarvo
