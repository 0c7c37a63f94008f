#include "bindings/ViewBindings.h"

#include <cstdio>

#include "vantor/kit/InputMap.h"

namespace demo {

// The rows of the host kit's bindings table (vantor::kit::DefaultBindings), which
// both windows follow: the help (H) and --help print them.
const std::vector<ViewBinding>& ViewBindingTable() {
    static const std::vector<ViewBinding> table = [] {
        std::vector<ViewBinding> rows;
        for (const vantor::kit::Binding& b : vantor::kit::DefaultBindings())
            if (b.keys) rows.push_back({b.keys, b.description});
        return rows;
    }();
    return table;
}

std::string BindingsText(const std::vector<ViewBinding>& bindings) {
    std::string out;
    for (const ViewBinding& b : bindings) {
        char line[160];
        // Keys are padded to 28 columns so the actions line up; the longest here, "right drag,
        // ctrl+left drag", has 26. snprintf cuts the line at 159 characters, newline included, so
        // with keys of up to 28 an action may have at most 127. Both pointers must be non-null. An
        // empty list gives an empty string.
        std::snprintf(line, sizeof line, "  %-28s %s\n", b.keys, b.action);
        out += line;
    }
    return out;
}

std::string ViewBindings() { return BindingsText(ViewBindingTable()); }

}  // namespace demo
