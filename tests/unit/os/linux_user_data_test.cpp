// Where Linux keeps a user's data, as the XDG base directories say.
#include <gtest/gtest.h>

#include "os/process.hpp"
#include "scoped_variable.hpp"

namespace {

TEST(LinuxUserDataTest, IsXdgDataHomeWhenAbsoluteElseBelowHome) {
    const struct {
        std::optional<std::string> xdg_data_home;
        std::optional<std::string> home;
        std::optional<std::string> folder;
    } cases[] = {
        {"/data", "/home/deck", "/data"},
        {std::nullopt, "/home/deck", "/home/deck/.local/share"},
        {"", "/home/deck", "/home/deck/.local/share"},
        {"relative/data", "/home/deck", "/home/deck/.local/share"},
    };
    for (const auto& c : cases) {
        const ScopedVariable xdg("XDG_DATA_HOME", c.xdg_data_home);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(os::user_data_folder(), c.folder) << c.xdg_data_home.value_or("unset");
    }
}

}  // namespace
