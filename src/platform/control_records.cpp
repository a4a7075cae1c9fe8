/*
 * Selecting an option first clears its whole group, and new names drop a file list's selection and
 * tip source, so tips have to be set after the names.
 */
#include "platform/control_records.h"

#include <algorithm>

namespace tarvo::platform {

void OptionRecord::setSelected(bool selected) {
    if (selected)
        for (OptionRecord* option : group_.members) option->selected_ = false;
    selected_ = selected;
}

void FileListRecord::setFolder(const std::string& folder, const std::string& pattern) {
    setNames(listMatchingFiles(folder, pattern));
}

void FileListRecord::setNames(const std::vector<std::string>& names) {
    names_ = names;
    selected_.clear();
    tipOf_ = nullptr;
}

void FileListRecord::select(const std::string& name) {
    // An empty name clears the selection; a name not in the list leaves it as it was.
    if (name.empty() || std::find(names_.begin(), names_.end(), name) != names_.end()) selected_ = name;
}

void FileListRecord::activate(const std::string& name) {
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) return;
    // Set before the handler runs, so that a handler asking selectedName() gets this name.
    selected_ = name;
    if (activate_) activate_();
}

std::string FileListRecord::toolTip(const std::string& name) const {
    const auto it = std::find(names_.begin(), names_.end(), name);
    return it == names_.end() || !tipOf_ ? std::string() : tipOf_(static_cast<std::size_t>(it - names_.begin()));
}

}  // namespace tarvo::platform
