// The swap and the restore on real files, through the journeys of a player's season: new versions
// in the same folder and in new ones, two folders in turn, game updates, a record as an editor
// leaves it. After each, the game's English is in a file the tool kept.
#include "core/text_swap.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "core/text_restore.hpp"
#include "files/failure.hpp"
#include "formats/originals_index.hpp"
#include "formats/record_text.hpp"
#include "os/paths.hpp"
#include "places.hpp"

namespace {

class TextSwapTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        install = root / "Quorlan Games";
        user = root / "user" / "ouo-patch";
        fs::create_directories(install / GAME_DATA_FOLDER);
        fs::create_directories(user);
        use_folder("Tools");
    }

    // The tool folder that the next runs are made from, as a player unpacks a version into it.
    void use_folder(const std::string& name) {
        program = root / name;
        fs::create_directories(program);
    }

    fs::path replacement() const { return program / "LocalizedText_en_us.bin"; }
    fs::path backup() const { return program / "OuO_bkup.bin"; }
    fs::path kept(int number) const {
        return program / ("OuO_bkup." + std::to_string(number) + ".bin");
    }
    fs::path record() const { return program / "OuO_installed.txt"; }
    fs::path game_file() const { return install / GAME_DATA_FOLDER / "LocalizedText_en_us.bin"; }

    std::optional<files::Place> user_folder() const {
        return with_user_record ? std::optional<files::Place>(place_of(user)) : std::nullopt;
    }

    void swap() {
        told.clear();
        replace_the_bin(place_of(install), place_of(program), user_folder(),
                        [this](const Notice& notice) { told.push_back(notice); });
    }

    Restored::How restore() { return restored().how; }

    Restored restored() {
        return restore_the_bin(place_of(install), place_of(program), user_folder());
    }

    // The refusal of a restore; fails the test when it restores.
    Refused refusal() {
        try {
            restore();
        } catch (const Refused& refused) {
            return refused;
        }
        ADD_FAILURE() << "restored";
        return Refused("", Refused::NoBackup);
    }

    // Installs each text in turn, as a player does with each new version of the translation.
    void install_versions(std::initializer_list<const char*> versions) {
        for (const char* version : versions) {
            write_file(replacement(), version);
            swap();
        }
    }

    void put(const fs::path& file, const std::string& bytes) {
        if (bytes != "<missing>") {
            write_file(file, bytes);
        }
    }

    fs::path program;
    fs::path install;
    fs::path user;
    bool with_user_record = true;
    std::vector<Notice> told;
};

// What one run leaves behind, from the files it starts with. "<missing>" stands for no file.
struct SingleRunCase {
    const char* name;
    std::string replacement;
    std::string game;
    std::string backup;
    bool succeeds;
    std::string game_after;
    std::string backup_after;
    std::string kept_after;  // OuO_bkup.1.bin
    std::vector<Notice::Kind> notices;
};

class SingleRunTest : public TextSwapTest, public ::testing::WithParamInterface<SingleRunCase> {};

TEST_P(SingleRunTest, LeavesTheFilesAsExpected) {
    const SingleRunCase& c = GetParam();
    put(replacement(), c.replacement);
    put(game_file(), c.game);
    put(backup(), c.backup);
    if (c.succeeds) {
        EXPECT_NO_THROW(swap());
    } else {
        EXPECT_ANY_THROW(swap());
    }
    std::vector<Notice::Kind> kinds;
    for (const Notice& notice : told) {
        kinds.push_back(notice.kind);
    }
    EXPECT_EQ(kinds, c.notices);
    EXPECT_EQ(read_file(game_file()), c.game_after);
    EXPECT_EQ(read_file(backup()), c.backup_after);
    EXPECT_EQ(read_file(kept(1)), c.kept_after);
    EXPECT_EQ(read_file(replacement()), c.replacement) << "the replacement is only read";
}

// The kinds of what a run tells.
template <typename... Kinds>
std::vector<Notice::Kind> telling(Kinds... kinds) {
    return {kinds...};
}

const SingleRunCase SINGLE_RUNS[] = {
    // name, replacement, game, backup, succeeds, game after, backup after, kept after, told
    {"FirstRun", "new text", "original", "<missing>", true, "new text", "original", "<missing>",
     telling()},
    {"TheBackupAlreadyHoldsTheGamesFile", "new text", "original", "original", true, "new text",
     "original", "<missing>", telling()},
    {"AnOlderBackupOfOtherBytesIsKeptAside", "new text", "original", "older", true, "new text",
     "original", "older", telling(Notice::BackupKept)},
    {"AnEmptyReplacementEmptiesTheGameFile", "", "original", "<missing>", true, "", "original",
     "<missing>", telling()},
    {"MissingReplacementWritesNothing", "<missing>", "original", "older", false, "original",
     "older", "<missing>", telling(Notice::ReplacementMissing)},
    {"MissingGameFileFailsBeforeAnyBackup", "new text", "<missing>", "<missing>", false,
     "<missing>", "<missing>", "<missing>", telling(Notice::GameFileMissing)},
    {"BothMissing", "<missing>", "<missing>", "<missing>", false, "<missing>", "<missing>",
     "<missing>", telling(Notice::ReplacementMissing, Notice::GameFileMissing)},
};

INSTANTIATE_TEST_SUITE_P(Files, SingleRunTest, ::testing::ValuesIn(SINGLE_RUNS),
                         [](const ::testing::TestParamInfo<SingleRunCase>& info) {
                             return info.param.name;
                         });

TEST_F(TextSwapTest, TheNoticeNamesWhereTheOldBackupIsKept) {
    write_file(game_file(), "EN2");
    write_file(backup(), "EN1");
    write_file(kept(1), "EN0");
    install_versions({"ZH1"});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].path, text_of(kept(2)));
    EXPECT_EQ(read_file(kept(1)), "EN0");
    EXPECT_EQ(read_file(kept(2)), "EN1");
    EXPECT_EQ(read_file(backup()), "EN2");
}

// A player's season, run after run; at the end, where the English of the start is, and what the
// restore from the last folder does.
struct Journey {
    const char* name;
    // Each step: "<folder>:<text installed>" runs the tool from that folder with that
    // replacement; "game:<text>" is the game updating its own file; "delete:<folder>" deletes a
    // tool folder, "delete:user" the user's folder of the tool, "delete:records" every record;
    // "at:<folder>" makes it the last folder.
    std::vector<std::string> steps;
    std::string backup_after;  // in the last folder
    std::string game_after;
    std::vector<std::string> kept_after;  // OuO_bkup.1.bin, ... in the last folder
    std::string restored;                 // the game's file after a restore from the last folder
};

void PrintTo(const Journey& journey, std::ostream* out) {
    *out << journey.name;
}

class JourneyTest : public TextSwapTest, public ::testing::WithParamInterface<Journey> {};

TEST_P(JourneyTest, KeepsTheGamesOwnText) {
    const Journey& journey = GetParam();
    write_file(game_file(), "EN1");
    for (const std::string& step : journey.steps) {
        const std::string where = step.substr(0, step.find(':'));
        const std::string text = step.substr(step.find(':') + 1);
        if (where == "game") {
            write_file(game_file(), text);
        } else if (where == "at") {
            use_folder(text);
        } else if (step == "delete:user") {
            fs::remove_all(user);
            fs::create_directories(user);
        } else if (step == "delete:records") {
            for (const fs::path& record : fs::recursive_directory_iterator(root)) {
                if (record.filename() == "OuO_installed.txt") {
                    fs::remove(record);
                }
            }
        } else if (where == "delete") {
            fs::remove_all(root / text);
        } else {
            use_folder(where);
            write_file(replacement(), text);
            swap();
        }
    }
    EXPECT_EQ(read_file(game_file()), journey.game_after);
    EXPECT_EQ(read_file(backup()), journey.backup_after);
    for (size_t i = 0; i < journey.kept_after.size() + 1; ++i) {
        EXPECT_EQ(read_file(kept(static_cast<int>(i) + 1)),
                  i < journey.kept_after.size() ? journey.kept_after[i] : "<missing>")
            << i + 1;
    }
    // The user's copies are the game's own texts, never a translation.
    if (fs::exists(user / "originals")) {
        for (const fs::path& copy : fs::directory_iterator(user / "originals")) {
            if (copy.filename() != "index.txt") {
                EXPECT_EQ(read_file(copy).substr(0, 2), "EN") << copy;
            }
        }
    }
    try {
        restore();
        EXPECT_EQ(read_file(game_file()), journey.restored);
    } catch (const Refused& refused) {
        EXPECT_EQ("<refused>", journey.restored) << refused.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seasons, JourneyTest,
    ::testing::Values(
        Journey{"TheSameTranslationAgain", {"A:ZH1", "A:ZH1"}, "EN1", "ZH1", {}, "EN1"},
        Journey{"NewVersionsInOneFolder",
                {"A:ZH1", "A:ZH2", "A:ZH3", "A:ZH1"},
                "EN1",
                "ZH1",
                {},
                "EN1"},
        // The user's folder keeps the English before the update: not kept beside the tool again.
        Journey{
            "AGameUpdateThenANewVersion", {"A:ZH1", "game:EN2", "A:ZH2"}, "EN2", "ZH2", {}, "EN2"},
        // Where the user's folder has no copy of it, it is.
        Journey{"AGameUpdateWithoutTheUsersCopy",
                {"A:ZH1", "delete:user", "game:EN2", "A:ZH2"},
                "EN2",
                "ZH2",
                {"EN1"},
                "EN2"},
        // The new folder has no backup and no record of its own: the user's record tells that
        // the game holds a translation, which it must not save as the original. It keeps the
        // English the first folder saved.
        Journey{"ANewVersionInANewFolder", {"A:ZH1", "B:ZH2", "A:ZH1"}, "EN1", "ZH1", {}, "EN1"},
        Journey{"TwoFoldersInTurn", {"A:ZH1", "B:ZH2", "A:ZH1", "B:ZH2"}, "EN1", "ZH2", {}, "EN1"},
        Journey{"AGameUpdateSeenFromTheNewFolder",
                {"A:ZH1", "game:EN2", "B:ZH2"},
                "EN2",
                "ZH2",
                {},
                "EN2"},
        // The first folder's backup is the English before the update; the index knows the one
        // below the translation in the game.
        Journey{"TheFirstFolderAfterAnUpdateSeenFromTheNewFolder",
                {"A:ZH1", "game:EN2", "B:ZH2", "at:A"},
                "EN1",
                "ZH2",
                {},
                "EN2"},
        Journey{"TheFirstFolderDeletedAfterTheNewOneRan",
                {"A:ZH1", "B:ZH2", "delete:A"},
                "EN1",
                "ZH2",
                {},
                "EN1"},
        Journey{"TheFirstFolderDeletedBeforeTheNewOneRan",
                {"A:ZH1", "delete:A", "B:ZH2"},
                "EN1",
                "ZH2",
                {},
                "EN1"},
        Journey{"AChainOfThreeVersions",
                {"A:ZH1", "B:ZH2", "delete:A", "C:ZH3", "delete:B"},
                "EN1",
                "ZH3",
                {},
                "EN1"},
        Journey{"TheUsersFolderDeletedWhileAToolFolderHoldsTheEnglish",
                {"A:ZH1", "B:ZH2", "delete:A", "delete:user"},
                "EN1",
                "ZH2",
                {},
                "EN1"},
        // The index still knows the translation in the game.
        Journey{"EveryRecordDeletedThenANewVersion",
                {"A:ZH1", "delete:records", "B:ZH2"},
                "EN1",
                "ZH2",
                {},
                "EN1"}),
    [](const ::testing::TestParamInfo<Journey>& info) { return info.param.name; });

TEST_F(TextSwapTest, AGameFileThatOnlyBeginsLikeATranslationIsTheGamesOwn) {
    // The game's update may begin as a recorded translation does and have its size: only all of
    // its bytes tell.
    const std::string translation(100 * 1024, 't');
    std::string update = translation;
    update.back() = 'u';
    write_file(game_file(), "EN1");
    install_versions({translation.c_str()});
    write_file(game_file(), update);
    install_versions({"ZH2"});
    EXPECT_TRUE(read_file(backup()) == update);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, Notice::BackupInUsersFolder) << "EN1 is kept there, checked";
    EXPECT_EQ(read_file(told[0].path), "EN1");
}

// The folder's record as players leave it, with no record of the user's to fall back on: a
// record that reads keeps the backup as it is; one the tool cannot read makes it keep both.
TEST_F(TextSwapTest, TheRecordAsPlayersLeaveItNeverCostsTheOriginal) {
    with_user_record = false;
    const auto crlf = [](std::string text) {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
            text.replace(at, 1, "\r\n");
        }
        return text;
    };
    const auto only_cr = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', '\r');
        return text;
    };
    const auto without_header = [](const std::string& text) {
        return "\xEF\xBB\xBF" + text.substr(text.find('\n') + 1);
    };
    const auto blank_and_tab = [](std::string text) {
        const size_t line = text.find('\n') + 1;
        text.replace(text.find(' ', line), 1, "\t ");
        text.insert(text.find('\n', line), " ");
        return text;
    };
    const auto cut = [](const std::string& text) { return text.substr(0, text.size() - 9); };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> edit;  // nullptr: the record deleted
        bool readable;
    } variants[] = {
        {"as written", [](const std::string& text) { return text; }, true},
        {"Windows line ends", crlf, true},
        {"line ends of old Macs", only_cr, true},
        {"saved as Unicode (UTF-16 LE)",
         [&](const std::string& t) { return utf16_with_mark(t, true); }, true},
        {"saved as Unicode big endian",
         [&](const std::string& t) { return utf16_with_mark(t, false); }, true},
        {"a blank and a tab", blank_and_tab, true},
        {"the header deleted, its BOM left", without_header, true},
        {"upper-case digits",
         [](std::string text) {
             std::transform(text.begin(), text.end(), text.begin(), [](char c) {
                 return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
             });
             return text;
         },
         true},
        {"deleted", nullptr, false},
        {"emptied", [](const std::string&) { return std::string(); }, false},
        {"cut short", cut, false},
        {"filled with NULs", [](const std::string& t) { return std::string(t.size(), '\0'); },
         false},
    };
    for (const auto& variant : variants) {
        for (const fs::path& file : {backup(), kept(1), record(), kept(2)}) {
            fs::remove(file);
        }
        write_file(game_file(), "EN1");
        install_versions({"ZH1"});
        const std::string written = read_file(record());
        fs::remove(record());
        if (variant.edit) {
            write_file(record(), variant.edit(written));
        }
        install_versions({"ZH2"});
        EXPECT_EQ(read_file(game_file()), "ZH2") << variant.name;
        EXPECT_EQ(read_file(variant.readable ? backup() : kept(1)), "EN1") << variant.name;
        EXPECT_EQ(told.size(), variant.readable ? 0u : 1u) << variant.name;
        const std::string now = read_file(record());
        EXPECT_EQ(now.rfind("# ", 0), 0u) << variant.name << ": written back in the one form";
        EXPECT_EQ(formats::parse_record(now).size(), variant.readable ? 2u : 1u) << variant.name;
        EXPECT_EQ(formats::record_text(formats::parse_record(now)), now) << variant.name;
    }
}

TEST_F(TextSwapTest, TheRecordIsWrittenOnlyWhenItGrows) {
    write_file(game_file(), "EN1");
    install_versions({"ZH1"});
    const std::string after_first = read_file(record());
    EXPECT_EQ(formats::parse_record(after_first).size(), 1u);
    EXPECT_EQ(read_file(user / "OuO_installed.txt"), after_first) << "the user's, the same";
    const auto written_at = fs::last_write_time(record());
    install_versions({"ZH1"});
    EXPECT_EQ(fs::last_write_time(record()), written_at);
}

// A fingerprint's head covers the first 64 KiB, where a short text's head and whole are one hash:
// texts longer than that tell the two apart, as real translations (hundreds of KiB) do.
TEST_F(TextSwapTest, TranslationsLongerThanAFingerprintsHeadAreKnown) {
    const auto text = [](char fill) { return std::string(124 * 1024, fill); };
    write_file(game_file(), text('e'));
    for (const char version : {'1', '2'}) {
        write_file(replacement(), text(version));
        swap();
        EXPECT_TRUE(told.empty()) << "version " << version << ": no backup kept aside";
    }
    EXPECT_EQ(read_file(game_file()), text('2'));
    EXPECT_EQ(read_file(backup()), text('e'));
    EXPECT_FALSE(fs::exists(kept(1)));
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), text('e'));
}

// A folder installed into before the user's copies were kept: its backup is the English, which the
// user's folder keeps from then on; but a backup that is a translation never becomes an original.
TEST_F(TextSwapTest, AnOlderFoldersBackupIsKeptAsTheEnglishUnlessItIsATranslation) {
    const auto fingerprint = [](const std::string& text) {
        formats::Fingerprinting fingerprinting;
        fingerprinting.add(text.data(), text.size());
        return fingerprinting.result();
    };
    for (const char* older : {"EN1", "ZH0"}) {
        fs::remove_all(user);
        fs::create_directories(user);
        write_file(game_file(), "ZH1");
        write_file(backup(), older);
        write_file(record(), formats::record_text({fingerprint("ZH0"), fingerprint("ZH1")}));
        install_versions({"ZH2"});
        std::vector<std::string> copies;
        for (const fs::path& file : fs::directory_iterator(user / "originals")) {
            if (file.extension() == ".bin") {
                copies.push_back(read_file(file));
            }
        }
        EXPECT_EQ(copies, std::string(older) == "EN1" ? std::vector<std::string>{"EN1"}
                                                      : std::vector<std::string>{})
            << older;
        EXPECT_EQ(read_file(backup()), older) << older;
    }
}

// Where the user's own folder cannot be written, the folder's record does the work.
TEST_F(TextSwapTest, AUserFolderThatCannotBeWrittenIsPassedOver) {
    fs::remove_all(user);
    write_file(user, "a file where the folder should be");
    write_file(game_file(), "EN1");
    install_versions({"ZH1", "ZH2"});
    EXPECT_EQ(read_file(game_file()), "ZH2");
    EXPECT_EQ(read_file(backup()), "EN1");
    EXPECT_EQ(formats::parse_record(read_file(record())).size(), 2u);
}

TEST_F(TextSwapTest, AProgramInsideTheDataFolderFailsAndWritesNothing) {
    program = install / GAME_DATA_FOLDER;
    write_file(game_file(), "original text");
    EXPECT_THROW(swap(), files::Failure);
    EXPECT_EQ(read_file(game_file()), "original text");
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
}

TEST_F(TextSwapTest, TrailingSeparatorsOnBothFoldersStillResolve) {
    write_file(replacement(), "new text");
    write_file(game_file(), "original text");
    const std::string separator = os::native_piece("\\");
    replace_the_bin(place_of(text_of(install) + separator), place_of(text_of(program) + separator),
                    std::nullopt, [](const Notice&) {});
    EXPECT_EQ(read_file(backup()), "original text");
    EXPECT_EQ(read_file(game_file()), "new text");
}

// --- the way back ------------------------------------------------------------------------------

TEST_F(TextSwapTest, TheRestorePutsTheOriginalBackOverAnyInstalledTranslation) {
    write_file(game_file(), "EN1");
    install_versions({"ZH1", "ZH2"});
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN1");
    EXPECT_EQ(read_file(backup()), "EN1") << "the backup stays";
    EXPECT_EQ(restore(), Restored::AlreadyThere);
    EXPECT_EQ(read_file(game_file()), "EN1");

    install_versions({"ZH1"});
    write_file(game_file(), "ZH2");  // an older version, put back by hand
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN1");

    // With every record gone, the replacement beside the tool is still a translation.
    install_versions({"ZH3"});
    fs::remove(record());
    fs::remove(user / "OuO_installed.txt");
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN1");
}

// Where the folder's backup is gone, the restore takes the user's copy, and says where from; and
// where that is gone too, a backup of another folder that the index names.
TEST_F(TextSwapTest, WithoutTheFoldersBackupTheRestoreTakesACopyAndSaysWhere) {
    write_file(game_file(), "EN1");
    use_folder("A");
    install_versions({"ZH1"});
    use_folder("B");
    install_versions({"ZH2"});
    fs::remove(backup());
    formats::Fingerprinting english;
    english.add("EN1", 3);
    const fs::path copy = user / "originals" / formats::original_file_name(english.result());
    Restored restored = this->restored();
    EXPECT_EQ(restored.how, Restored::PutBack);
    EXPECT_EQ(restored.from, text_of(copy));
    EXPECT_EQ(read_file(game_file()), "EN1");

    install_versions({"ZH2"});
    fs::remove(backup());
    fs::remove(copy);
    restored = this->restored();
    EXPECT_EQ(restored.from, text_of(root / "A" / "OuO_bkup.bin"));
    EXPECT_EQ(read_file(game_file()), "EN1");

    install_versions({"ZH2"});
    fs::remove(backup());
    fs::remove(copy);
    write_file(root / "A" / "OuO_bkup.bin", "EN9");  // no longer the English it was
    const Refused refused = refusal();
    EXPECT_EQ(refused.why(), Refused::Damaged);
    EXPECT_EQ(refused.paths(), std::vector<std::string>{text_of(root / "A" / "OuO_bkup.bin")});
    EXPECT_EQ(read_file(game_file()), "ZH2");
}

// One translation installed into two copies of the game, each over its own English: each restore
// puts back the English of its own game's file.
TEST_F(TextSwapTest, EachGamesOwnEnglishComesBackFromTheUsersCopies) {
    const fs::path first_install = install;
    write_file(game_file(), "EN1");
    use_folder("A");
    install_versions({"ZH1"});
    install = root / "Another Library" / "Quorlan Games";
    fs::create_directories(install / GAME_DATA_FOLDER);
    write_file(game_file(), "EN2");
    use_folder("B");
    install_versions({"ZH1"});
    fs::remove_all(root / "A");
    fs::remove_all(root / "B");
    use_folder("C");
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN2");
    install = first_install;
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN1");
}

// The user's copy and its index entry are made once: a later run of the same version from the same
// folder adds nothing to the user's folder, and a new folder only the line that names its backup.
TEST_F(TextSwapTest, ALaterRunAddsNothingToTheUsersFolder) {
    const auto contents = [this] {
        std::map<fs::path, std::string> found;
        for (const fs::path& file : fs::recursive_directory_iterator(user)) {
            found[file] = fs::is_regular_file(file) ? read_file(file) : "<folder>";
        }
        return found;
    };
    write_file(game_file(), "EN1");
    install_versions({"ZH1"});
    const std::map<fs::path, std::string> after_the_first = contents();
    EXPECT_EQ(after_the_first.size(), 4u) << "the record, the copies' folder, a copy, the index";
    install_versions({"ZH1"});
    EXPECT_EQ(contents(), after_the_first);
    use_folder("B");
    install_versions({"ZH1"});
    const fs::path index = user / "originals" / "index.txt";
    const std::string index_before = after_the_first.at(index);
    std::map<fs::path, std::string> after_the_new_folder = contents();
    const std::string index_after = after_the_new_folder[index];
    ASSERT_EQ(index_after.compare(0, index_before.size(), index_before), 0);
    const std::vector<formats::IndexEntry> added =
        *formats::parse_index(index_after.substr(index_before.size()));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].backup, text_of(backup()));
    after_the_new_folder[index] = index_before;
    EXPECT_EQ(after_the_new_folder, after_the_first);
    EXPECT_EQ(read_file(backup()), "EN1") << "the new folder keeps the English too";
}

// A backup that no longer holds the English the index names it for is kept aside and made whole
// again from the user's copy, by the next run; one whose bytes the tool cannot place stays as it
// is, and the restore takes the English the index knows from the user's copy.
TEST_F(TextSwapTest, ABackupIsMendedWhereItIsDamagedAndKeptWhereItCannotBePlaced) {
    write_file(game_file(), "EN1");
    install_versions({"ZH1"});
    write_file(backup(), "EN1 cut");
    install_versions({"ZH1"});
    EXPECT_EQ(read_file(backup()), "EN1");
    EXPECT_EQ(read_file(kept(1)), "EN1 cut");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, Notice::DamagedBackupKept);
    EXPECT_EQ(told[0].path, text_of(kept(1)));

    use_folder("B");
    write_file(backup(), "EN0");  // put here by the player: no English the index knows
    install_versions({"ZH1"});
    EXPECT_EQ(read_file(backup()), "EN0");
    EXPECT_FALSE(fs::exists(kept(1)));
    const Restored restored = this->restored();
    EXPECT_NE(restored.from, std::nullopt);
    EXPECT_EQ(read_file(game_file()), "EN1");
    EXPECT_EQ(read_file(backup()), "EN0");
}

// Where the game holds no translation, the restore would put the backup back; one that the index
// names but that holds no English it knows is damaged, and is not put in.
TEST_F(TextSwapTest, TheRestoreRefusesADamagedBackupOverTheGamesOwnFile) {
    write_file(game_file(), "EN1");
    install_versions({"ZH1"});
    formats::Fingerprinting english;
    english.add("EN1", 3);
    fs::remove(user / "originals" / formats::original_file_name(english.result()));
    write_file(backup(), "EN1 cut");
    write_file(game_file(), "EN2");
    const Refused refused = refusal();
    EXPECT_EQ(refused.why(), Refused::Damaged);
    EXPECT_EQ(refused.paths(), std::vector<std::string>{text_of(backup())});
    EXPECT_EQ(read_file(game_file()), "EN2");
}

// The guide's way after an install that could not tell, where the user's folder cannot be used: a
// restore puts OuO_bkup.bin back; the player renames it to OuO_bkup.0.bin and OuO_bkup.1.bin to
// OuO_bkup.bin; the restore again writes over the game's file, whose bytes OuO_bkup.0.bin keeps.
TEST_F(TextSwapTest, TheGuidesRenameAndRestoreWorksWithoutTheUsersFolder) {
    with_user_record = false;
    write_file(game_file(), "EN1");
    install_versions({"ZH1"});
    write_file(game_file(), "EN2");
    install_versions({"ZH1"});
    ASSERT_EQ(read_file(kept(1)), "EN1");
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN2");
    fs::rename(backup(), kept(0));
    fs::rename(kept(1), backup());
    EXPECT_EQ(restore(), Restored::PutBack);
    EXPECT_EQ(read_file(game_file()), "EN1");
    EXPECT_EQ(read_file(kept(0)), "EN2");
}

// An index the program cannot read (another encoding, a NUL, a folder in its place) is neither
// used nor written over; the install and the restore go on with the folder's backup.
TEST_F(TextSwapTest, AnIndexThatCannotBeReadIsNeitherUsedNorWrittenOver) {
    const fs::path index = user / "originals" / "index.txt";
    for (const std::string& unreadable :
         {std::string("\xa4\xa4\xa4\xe5\n"), std::string("ZH\0EN\n", 6), std::string("<folder>")}) {
        fs::remove_all(user);
        for (const fs::path& file : {game_file(), backup(), record()}) {
            fs::remove(file);
        }
        fs::create_directories(index.parent_path());
        if (unreadable == "<folder>") {
            fs::create_directories(index);
        } else {
            write_file(index, unreadable);
        }
        write_file(game_file(), "EN1");
        install_versions({"ZH1", "ZH2"});
        EXPECT_EQ(read_file(backup()), "EN1");
        EXPECT_EQ(fs::is_directory(index) ? "<folder>" : read_file(index), unreadable);
        EXPECT_EQ(restore(), Restored::PutBack);
        EXPECT_EQ(read_file(game_file()), "EN1");
    }
}

// After an install that could not tell which was the original, the restore of OuO_bkup.bin names
// the older backups kept beside it.
TEST_F(TextSwapTest, TheRestoreOfTheBackupNamesTheOlderOnesKeptAside) {
    write_file(game_file(), "EN2");
    write_file(backup(), "EN1");
    install_versions({"ZH1"});
    const Restored restored = this->restored();
    EXPECT_EQ(restored.how, Restored::PutBack);
    EXPECT_EQ(restored.from, std::nullopt);
    EXPECT_EQ(restored.kept, std::vector<std::string>{text_of(kept(1))});
}

TEST_F(TextSwapTest, TheRestoreRefusesAndChangesNothing) {
    const struct {
        const char* name;
        const char* backup;
        const char* game;
        const char* kept;  // OuO_bkup.1.bin
        Refused::Why why;
        const char* named;
    } cases[] = {
        {"no backup", "<missing>", "ZH1", "<missing>", Refused::NoBackup, "OuO_bkup.bin"},
        {"nothing installed: no backup, no translation", "<missing>", "EN2", "<missing>",
         Refused::NothingToUndo, "LocalizedText_en_us.bin"},
        {"nothing installed, an older backup beside", "<missing>", "EN2", "EN1",
         Refused::NothingToUndo, "LocalizedText_en_us.bin"},
        {"a backup that is a translation", "ZH1", "ZH2", "EN1", Refused::BackupIsTranslation,
         "OuO_bkup.bin"},
        {"a backup that is the replacement beside the tool", "ZH3", "ZH1", "<missing>",
         Refused::BackupIsTranslation, "OuO_bkup.bin"},
        // Not "already restored": the game holds the backup, but both are a translation.
        {"a backup that is the translation the game holds", "ZH1", "ZH1", "<missing>",
         Refused::BackupIsTranslation, "OuO_bkup.bin"},
        {"a game's file that is neither", "EN1", "EN2", "<missing>", Refused::GameNotOurs,
         "LocalizedText_en_us.bin"},
    };
    for (const auto& c : cases) {
        for (const fs::path& file : {game_file(), backup(), kept(1), record()}) {
            fs::remove(file);
        }
        fs::remove_all(user);
        write_file(game_file(), "EN1");
        install_versions({"ZH1", "ZH2"});
        fs::remove_all(user / "originals");  // no copy anywhere but what the case puts here
        write_file(replacement(), "ZH3");
        fs::remove(backup());
        put(backup(), c.backup);
        put(kept(1), c.kept);
        write_file(game_file(), c.game);
        const Refused refused = refusal();
        EXPECT_EQ(refused.why(), c.why) << c.name;
        EXPECT_NE(refused.path().find(c.named), std::string::npos) << c.name;
        EXPECT_EQ(refused.paths(), std::string(c.kept) == "<missing>"
                                       ? std::vector<std::string>()
                                       : std::vector<std::string>{text_of(kept(1))})
            << c.name;
        EXPECT_EQ(read_file(game_file()), c.game) << c.name;
        EXPECT_EQ(read_file(backup()), c.backup) << c.name;
    }
}

// The older backups are named in the order of their numbers, whatever names the player gave.
TEST_F(TextSwapTest, TheRestoreNamesTheKeptBackupsByTheirNumbers) {
    write_file(game_file(), "ZH1");
    const fs::path many_digits = program / "OuO_bkup.123456789012345678901234567890.bin";
    for (const fs::path& file : {kept(10), many_digits, kept(2)}) {
        write_file(file, "EN1");
    }
    EXPECT_EQ(refusal().paths(), (std::vector<std::string>{text_of(kept(2)), text_of(kept(10)),
                                                           text_of(many_digits)}));
}

}  // namespace
