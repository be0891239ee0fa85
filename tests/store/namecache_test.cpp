// The name cache: nothing read before the first miss; across runs, each
// run sees the folder as it is and never follows one that is not this one;
// a name the run is done with, and the watch given up, change nothing else.
#include "store/namecache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/files.h"
#include "support/temp_dir.h"

namespace {

struct NameCacheTest : ::testing::Test {
    support::ScratchDir T{"namecache"};
    std::string Dir;
    int Fd = -1;
    void SetUp() override {
        Dir = T / "data";
        ASSERT_EQ(mkdir(Dir.c_str(), 0755), 0);
    }
    void TearDown() override {
        NameCacheClose();
        if (Fd >= 0) close(Fd);
    }
    // Opens the cache on Dir as the append layer does (by a fresh handle)
    // and meets a first miss, which reads the folder.
    void Open() {
        OpenOnly();
        NameCacheCatchUp();
    }
    void OpenOnly() {
        if (Fd >= 0) close(Fd);
        Fd = open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(Fd, 0);
        NameCacheOpen(Fd, Dir);
    }
    bool Finds(const std::string& name) {
        std::string stored;
        return NameCacheFind(name, stored);
    }
};

struct Between {
    const char* What;
    std::function<void(const std::string& dir, const std::string& root)> Do;
};

// What happens to the folder while no run is open in it; the next run must
// see the folder as it is, and follow it by its watch from then on.
const Between Cases[] = {
    {"nothing", [](const std::string&, const std::string&) {}},
    {"a file made, one removed",
     [](const std::string& dir, const std::string&) {
         WriteFile(dir + "/NEW.STK", "");
         std::remove((dir + "/OLD.STK").c_str());
     }},
    {"the folder moved away, a new one made",
     [](const std::string& dir, const std::string& root) {
         ASSERT_EQ(std::rename(dir.c_str(), (root + "/moved").c_str()), 0);
         ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
         WriteFile(dir + "/NEW.STK", "");
     }},
    {"the folder removed, made again",
     [](const std::string& dir, const std::string&) {
         std::remove((dir + "/OLD.STK").c_str());
         ASSERT_EQ(rmdir(dir.c_str()), 0);
         ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
         WriteFile(dir + "/NEW.STK", "");
     }},
    {"a run in another folder between",
     [](const std::string& dir, const std::string& root) {
         std::string other = root + "/other";
         ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
         int fd = open(other.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         NameCacheOpen(fd, other);
         NameCacheCatchUp();
         NameCacheClose();
         close(fd);
         WriteFile(dir + "/NEW.STK", "");
         WriteFile(other + "/ELSE.STK", "");
     }},
};

TEST_F(NameCacheTest, TheNextRunSeesTheFolderAsItIsAndFollowsIt) {
    for (const Between& c : Cases) {
        SCOPED_TRACE(c.What);
        support::RemoveTree(Dir);
        support::RemoveTree(T / "moved");
        support::RemoveTree(T / "other");
        ASSERT_EQ(mkdir(Dir.c_str(), 0755), 0);
        WriteFile(Dir + "/OLD.STK", "");
        Open();
        ASSERT_TRUE(NameCacheWatched());
        EXPECT_TRUE(Finds("old.stk"));
        NameCacheMarkChecked("OLD.STK");
        NameCacheClose();

        c.Do(Dir, T.Path);
        Open();
        ASSERT_TRUE(NameCacheWatched());
        EXPECT_EQ(Finds("OLD.STK"), Exists(Dir + "/OLD.STK"));
        EXPECT_EQ(Finds("NEW.STK"), Exists(Dir + "/NEW.STK"));
        EXPECT_FALSE(Finds("ELSE.STK"));
        EXPECT_FALSE(NameCacheChecked("OLD.STK")) << "a run's marks end with it";

        // From now on by events: a change here is seen, one in the folder
        // moved away is not.
        WriteFile(Dir + "/LATER.STK", "");
        if (Exists(T / "moved")) WriteFile(T / "moved/AWAY.STK", "");
        NameCacheCatchUp();
        EXPECT_TRUE(NameCacheWatched());
        EXPECT_TRUE(Finds("later.stk"));
        EXPECT_FALSE(Finds("AWAY.STK"));
        std::remove((Dir + "/LATER.STK").c_str());
        NameCacheCatchUp();
        EXPECT_FALSE(Finds("LATER.STK"));
        NameCacheClose();
    }
}

TEST_F(NameCacheTest, NothingIsReadBeforeTheFirstMiss) {
    WriteFile(Dir + "/OLD.STK", "");
    OpenOnly();
    EXPECT_FALSE(NameCacheWatched());
    EXPECT_FALSE(Finds("OLD.STK"));
    // A mark before the first miss stays when the folder is read.
    NameCacheMarkChecked("OLD.STK");
    WriteFile(Dir + "/NEW.STK", "");
    NameCacheCatchUp();
    EXPECT_TRUE(NameCacheWatched());
    EXPECT_TRUE(Finds("old.stk"));
    EXPECT_TRUE(Finds("NEW.STK"));
    EXPECT_TRUE(NameCacheChecked("OLD.STK"));
}

TEST_F(NameCacheTest, BeforeTheFirstMissOnlyTheExactSpellingOpenedIsFound) {
    WriteFile(Dir + "/AB.STK", "");
    WriteFile(Dir + "/Ab.STK", "");
    OpenOnly();
    NameCacheMarkChecked("Ab.STK");  // opened in that spelling
    std::string stored;
    EXPECT_TRUE(NameCacheFind("Ab.STK", stored));
    EXPECT_FALSE(NameCacheFind("ab.STK", stored)) << "a spelling sorting first may be there";
    NameCacheCatchUp();
    ASSERT_TRUE(NameCacheFind("ab.STK", stored));
    EXPECT_EQ(stored, "AB.STK");
}

TEST_F(NameCacheTest, ANameTheRunIsDoneWithGoesAloneAndForgetsNothingElse) {
    WriteFile(Dir + "/A.STK", "");
    WriteFile(Dir + "/B.STK", "");
    Open();
    NameCacheMarkChecked("A.STK");
    NameCacheMarkChecked("B.STK");
    uint64_t forgets = NameCacheForgetCount();
    NameCacheDone("A.STK");
    EXPECT_EQ(NameCacheForgetCount(), forgets);
    EXPECT_FALSE(Finds("A.STK"));
    EXPECT_FALSE(NameCacheChecked("A.STK"));
    EXPECT_TRUE(Finds("B.STK"));
    EXPECT_TRUE(NameCacheChecked("B.STK"));
    // Its file is still there: a miss that reads the folder finds it.
    NameCacheUnwatch();
    NameCacheCatchUp();
    EXPECT_TRUE(Finds("a.stk"));
}

TEST_F(NameCacheTest, WithTheWatchGivenUpEachMissReadsTheFolder) {
    for (bool started : {true, false}) {
        SCOPED_TRACE(started ? "after the first miss" : "before it");
        support::RemoveTree(Dir);
        ASSERT_EQ(mkdir(Dir.c_str(), 0755), 0);
        WriteFile(Dir + "/OLD.STK", "");
        if (started) {
            Open();
            ASSERT_TRUE(NameCacheWatched());
        } else {
            OpenOnly();
        }
        NameCacheUnwatch();
        EXPECT_FALSE(NameCacheWatched());
        WriteFile(Dir + "/NEW.STK", "");
        std::remove((Dir + "/OLD.STK").c_str());
        NameCacheCatchUp();
        EXPECT_FALSE(NameCacheWatched());
        EXPECT_TRUE(Finds("new.stk"));
        EXPECT_FALSE(Finds("OLD.STK"));
        NameCacheClose();
    }
}

}  // namespace
