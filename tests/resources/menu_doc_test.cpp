#include "resources/menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The file's text with its line ends as blanks, as a name may be broken
// across lines.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// The item's text as a reader sees it: no access key mark.
std::string Shown(const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != '&') s += *p;
    return s;
}

}  // namespace

// The man page and the README name every menu item, so that a command
// added to the menu is not left out of what users read.
TEST(MenuDocs, EveryItemIsNamedInTheManPageAndTheReadme) {
    for (const char* doc : {"/docs/kavrin.1.in", "/README.md"}) {
        SCOPED_TRACE(doc);
        const std::string text = ReadFile(std::string(KAVRIN_SOURCE_DIR) + doc);
        ASSERT_FALSE(text.empty());
        auto named = [&text](const MenuItemTemplate& item) {
            if (!item.text) return;
            EXPECT_NE(text.find(Shown(item.text)), std::string::npos) << Shown(item.text);
        };
        const MenuTemplate& menu = ZelMenuTemplate;
        for (int p = 0; p < menu.popupCount; ++p) {
            const MenuPopupTemplate& popup = menu.popups[p];
            for (int i = 0; i < popup.itemCount; ++i) {
                named(popup.items[i]);
                if (const MenuPopupTemplate* sub = popup.items[i].popup)
                    for (int k = 0; k < sub->itemCount; ++k) named(sub->items[k]);
            }
        }
    }
}
