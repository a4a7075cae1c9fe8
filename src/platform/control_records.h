// The menu's controls as plain records, for the backends that draw no menu of their own (the
// simulated desktop, the libretro core): each keeps what the screens tell it and answers from
// that; tests reach the same records to click, choose and read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tarvo::platform {

class ButtonRecord : public Button {
public:
    void setCaption(const std::string& c) override { caption_ = c; }
    std::string caption() const override { return caption_; }
    void onClick(std::function<void()> h) override { handler_ = std::move(h); }
    void setFocus() override { focused_ = true; }
    void click() override { if (handler_) handler_(); }
    bool focused() const { return focused_; }

private:
    std::string caption_;
    std::function<void()> handler_;
    bool focused_ = false;
};

class OptionRecord;

// The option buttons of one window: exactly one is selected.
struct OptionGroup {
    std::vector<OptionRecord*> members;
};

class OptionRecord : public OptionButton {
public:
    explicit OptionRecord(OptionGroup& group) : group_(group) { group_.members.push_back(this); }
    ~OptionRecord() override { std::erase(group_.members, this); }
    OptionRecord(const OptionRecord&) = delete;
    OptionRecord& operator=(const OptionRecord&) = delete;
    void setCaption(const std::string& c) override { caption_ = c; }
    std::string caption() const override { return caption_; }
    void setSelected(bool selected) override;
    bool isSelected() const override { return selected_; }

private:
    OptionGroup& group_;
    std::string caption_;
    bool selected_ = false;
};

class FileListRecord : public FileList {
public:
    void setFolder(const std::string& folder, const std::string& pattern) override;
    void setNames(const std::vector<std::string>& names) override;
    void setEmptyText(const std::string& text) override { emptyText_ = text; }
    std::vector<std::string> names() const override { return names_; }
    std::string selectedName() const override { return selected_; }
    void select(const std::string& name) override;
    void onActivate(std::function<void()> h) override { activate_ = std::move(h); }
    void setToolTips(std::function<std::string(std::size_t)> tipOf) override { tipOf_ = std::move(tipOf); }

    // A double click on the name, and the tip over it ("" when none).
    void activate(const std::string& name);
    std::string toolTip(const std::string& name) const;
    // The line shown while the list is empty.
    std::string emptyText() const { return names_.empty() ? emptyText_ : std::string(); }

private:
    std::vector<std::string> names_;
    std::string emptyText_;
    std::string selected_;
    std::function<void()> activate_;
    std::function<std::string(std::size_t)> tipOf_;
};

}  // namespace tarvo::platform
