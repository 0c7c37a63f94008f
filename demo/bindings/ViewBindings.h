// The key and mouse bindings of vantor-demo view and vantor-osgviewer, as help
// rows: the host kit's table (vantor/kit/InputMap.h), so that the same hands
// work in both windows.
#pragma once

#include <string>
#include <vector>

namespace demo {

// A key or mouse binding of the window.
struct ViewBinding {
    const char* keys;
    const char* action;
};

// Every binding, in the order the help overlay and --help show them.
const std::vector<ViewBinding>& ViewBindingTable();
// Bindings, one per line, for --help.
std::string BindingsText(const std::vector<ViewBinding>& bindings);
// The table's bindings, one per line.
std::string ViewBindings();

}  // namespace demo
