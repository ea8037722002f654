// Saving: a save stopped at any step leaves the old file whole or the new one
// whole; targets that are not regular files are refused; links are followed.
#include "tests/workbench/workbench_fixture.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hostside/formats/output_file.h"

namespace {

// Files in a scratch folder are saved over with write_file_atomic, and the tests then look at the
// content, the mode and the names left in the folder. A hook that runs before each save step lets
// a test break in: it either kills the process there or returns false to make the step fail. The
// hook and the choice between unnamed and named temporaries are settings of the whole process, so
// tests that change them in the parent set them back. Kills happen in a forked child, whose hook
// does not reach the parent.
const std::string kOld(3000, 'o');
// Length and letter both differ from the old text, so a file that is cut short or partly
// overwritten equals neither.
const std::string kNew(5000, 'n');

std::string text_of(const std::string& path) {
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The names come in whatever order readdir gives, so callers compare a single name, compare the
// count or sort first. A folder that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

struct StepCase {
    SaveStep step;
    const char* name;
    bool new_file_in_place;  // when the save stops just before this step
};
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }


// The rename is the moment of change: a save stopped just before it still shows the old file, and
// one stopped before the folder sync already shows the new one.
const StepCase kSteps[] = {
    {SaveStep::temporary_created, "temporary_created", false},
    {SaveStep::half_written, "half_written", false},
    {SaveStep::written, "written", false},
    {SaveStep::synced, "synced", false},
    {SaveStep::renamed, "renamed", false},
    {SaveStep::folder_synced, "folder_synced", true},
};

class SaveSteps : public testing::TestWithParam<StepCase> {};

// Saves kNew to `path` in a child process killed just before `stop`.
void save_killed_before(const std::string& path, SaveStep stop) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no destructor or cleanup code of the writer runs, as in a
        // real crash. Returning true lets the earlier steps go ahead.
        set_save_step_hook([stop](SaveStep step) {
            if (step == stop) raise(SIGKILL);
            return true;
        });
        std::string error;
        write_file_atomic(path, kNew, error);
        // If the hook never fires, the child leaves here without running the exit handlers it
        // inherited from the test program. The parent then sees a normal exit, and its check for
        // SIGKILL fails.
        _exit(0);  // not reached
    }
    int status = 0;
    // Waiting comes first, so the callers look at the folder only after the writer is gone.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer must have been killed";
}

TEST_P(SaveSteps, AKillBeforeTheStepLeavesOneWholeFile) {
    ScratchDir dir;
    const std::string path = dir.write("job.vxjob", kOld);
    save_killed_before(path, GetParam().step);
    EXPECT_EQ(text_of(path), GetParam().new_file_in_place ? kNew : kOld);
}

TEST_P(SaveSteps, AFailedStepIsReportedAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    const std::string path = dir.write("job.vxjob", kOld);
    const SaveStep stop = GetParam().step;
    // A false from the hook stands for a failed step, and the save words it as a full disk, which
    // the check on the error text expects.
    set_save_step_hook([stop](SaveStep step) { return step != stop; });
    std::string error;
    EXPECT_FALSE(write_file_atomic(path, kNew, error));
    // Cleared before the checks, so that later saves in this process are not stopped by it.
    set_save_step_hook(nullptr);
    // Finding the text at position 0 means that the error starts with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    // A failed folder sync comes after the rename, so in that case the save returns false although
    // the new file is already in place.
    EXPECT_EQ(text_of(path), GetParam().new_file_in_place ? kNew : kOld);
    EXPECT_EQ(names_in(dir.file("")), std::vector<std::string>{"job.vxjob"});
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveSteps, testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, KeepsPermissionsAndGivesANewFileTheUsualOnes) {
    ScratchDir dir;
    const std::string path = dir.write("kept", kOld);
    // 0640 is neither the usual 0644 nor the 0600 of mkstemp, so the mode seen after the save can
    // only have been kept.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(write_file_atomic(path, kNew, error)) << error;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Fixes the umask so that the result does not depend on the caller's: 0666 without the bits of
    // 022 is 0644. It belongs to the whole process and is put back after the save.
    const mode_t mask = umask(022);
    ASSERT_TRUE(write_file_atomic(dir.file("fresh"), "", error)) << error;
    umask(mask);
    ASSERT_EQ(stat(dir.file("fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "not mkstemp's 0600";
    EXPECT_EQ(info.st_size, 0);
}

TEST(OutputFile, WritesThroughASymlinkToTheFileItNames) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    const std::string target = dir.write("real/job.vxjob", kOld);
    // A relative link target is resolved from the folder the link is in. With link2 pointing to
    // link, the save has two links to follow before it reaches the file.
    ASSERT_EQ(symlink("real/job.vxjob", dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink("link", dir.file("link2").c_str()), 0);
    std::string error;
    ASSERT_TRUE(write_file_atomic(dir.file("link2"), kNew, error)) << error;
    struct stat info;
    ASSERT_EQ(lstat(dir.file("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    EXPECT_EQ(text_of(target), kNew);
    // Looks in the target's own folder, where neither a temporary nor a second copy may remain.
    EXPECT_EQ(names_in(dir.file("real")), std::vector<std::string>{"job.vxjob"});

    ASSERT_EQ(symlink("real/new.vxjob", dir.file("dangling").c_str()), 0);
    ASSERT_TRUE(write_file_atomic(dir.file("dangling"), kNew, error)) << error;
    EXPECT_EQ(text_of(dir.file("real/new.vxjob")), kNew) << "a link to a file yet to be made makes it";
}

// For each target the save must fail with the exact reason and leave the same inode with the same
// mode. Replacing by rename would give the name a new inode even if the content looked alike.
TEST(OutputFile, RefusesTargetsThatAreNotRegularFiles) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/null", dir.file("to-null").c_str()), 0);
    const bool have_device = mknod(dir.file("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
    const std::string read_only = dir.write("read-only", kOld);
    // A rename needs write permission on the folder and not on the file, so the mode of the file
    // alone would not stop the replacement. The refusal has to come from a check in the save.
    ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"fifo", "is a FIFO (named pipe), not a regular file"},
        {"folder", "is a directory, not a regular file"},
        {"to-null", "is a character device, not a regular file"},
        {"device", "is a character device, not a regular file"},
        {"read-only", "is read-only"},  // as an editor would, even where the owner could write it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "device" && !have_device) continue;  // mknod needs root
        struct stat before, after;
        // stat follows links, so for to-null the values compared are those of the device itself.
        ASSERT_EQ(stat(dir.file(c.name).c_str(), &before), 0);
        std::string error;
        EXPECT_FALSE(write_file_atomic(dir.file(c.name), kNew, error));
        EXPECT_EQ(error, dir.file(c.name) + ": " + c.why + ": nothing written");
        ASSERT_EQ(stat(dir.file(c.name).c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_ino, after.st_ino) << "left alone";
    }
    std::string error;
    // Parent folders are not made by the save, so it already fails at creating its temporary.
    EXPECT_FALSE(write_file_atomic(dir.file("missing/dir/j.vxjob"), kNew, error));
    EXPECT_NE(error.find("missing/dir/j.vxjob: cannot create a temporary file in"), std::string::npos) << error;
}

// A save killed half way leaves nothing behind where the file system has
// unnamed files; elsewhere it leaves a named temporary, which the next save
// of the same target removes, while a save still running keeps its own and
// another target's temporaries stay.
struct KilledSave {
    const char* name;
    // Chooses the kind of temporary, and with it whether a killed save leaves a name behind.
    bool unnamed;
    SaveStep step;
};
void PrintTo(const KilledSave& c, std::ostream* out) { *out << c.name; }

class KilledSaves : public testing::TestWithParam<KilledSave> {};

TEST_P(KilledSaves, LeaveNoTemporaryOnceTheTargetIsSavedAgain) {
    ScratchDir dir;
    const std::string path = dir.write("job.vxjob", kOld);
    // Has the form of a temporary, but of another target, so the cleanup has to match the target's
    // name and not just the form.
    const std::string others = dir.write(".other.vxjob.AbC123", "another target's");
    // Set before the fork, so the child inherits it.
    set_unnamed_temporaries(GetParam().unnamed);
    save_killed_before(path, GetParam().step);
    // Two names are the job and the other target's temporary. The third, with named temporaries,
    // is what the killed save left.
    EXPECT_EQ(names_in(dir.file("")).size(), GetParam().unnamed ? 2u : 3u);

    // A save of the same target running now: its temporary is locked.
    const std::string running = dir.write(".job.vxjob.Run123", "in progress");
    const int held = open(running.c_str(), O_RDONLY);
    // A flock lock belongs to the open file, so the save meets it as a conflict even though it
    // runs in the same process. The descriptor must stay open until the save has returned, as
    // closing it gives up the lock.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::string error;
    ASSERT_TRUE(write_file_atomic(path, kNew, error)) << error;
    close(held);
    set_unnamed_temporaries(true);
    EXPECT_EQ(text_of(path), kNew);
    std::vector<std::string> names = names_in(dir.file(""));
    std::sort(names.begin(), names.end());
    // The leftover of the killed save is gone, while the locked temporary and the other target's
    // are still there.
    EXPECT_EQ(names, (std::vector<std::string>{".job.vxjob.Run123", ".other.vxjob.AbC123", "job.vxjob"}));
}

INSTANTIATE_TEST_SUITE_P(
    Saves, KilledSaves,
    testing::Values(KilledSave{"unnamed_half_written", true, SaveStep::half_written},
                    KilledSave{"unnamed_renamed", true, SaveStep::renamed},
                    KilledSave{"named_half_written", false, SaveStep::half_written},
                    KilledSave{"named_synced", false, SaveStep::synced}),
    [](const auto& info) { return std::string(info.param.name); });

// Any name the file system takes is saved under those very bytes: the
// longest names, a path at PATH_MAX, bytes that are not UTF-8, with and
// without unnamed files.
TEST(OutputFile, SavesEveryNameTheFileSystemTakes) {
    ScratchDir dir;
    // Folders of 200 bytes until a name of 40 more would bring the path to PATH_MAX - 1.
    std::string deep = dir.file("");
    // Drops the trailing slash, since each round adds its own.
    deep.pop_back();
    // With a PATH_MAX of 4096 the loop goes on while deep is shorter than 3853 and adds 201 each
    // time, so it ends between 3853 and 4053. The last name then gets 41 to 241 bytes, which stays
    // within the usual limit of 255 for one name.
    while (deep.size() + 1 + 200 + 1 + 40 < PATH_MAX - 1) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    // PATH_MAX counts the closing zero byte, so the longest usable path is one byte shorter.
    const std::string at_path_max = deep + "/" + std::string(PATH_MAX - 1 - deep.size() - 1, 'p');
    ASSERT_EQ(at_path_max.size(), size_t{PATH_MAX - 1});
    // A temporary named like those above, with a dot in front and a dot and six characters behind,
    // is 8 bytes longer than its target. For 248 bytes that makes 256, one over the limit, so a
    // long name cannot simply be extended.
    const std::string names[] = {dir.file(std::string(248, 'a')), dir.file(std::string(255, 'b')),
                                 dir.file("\xff\xfe caf\xe9.img"), at_path_max};
    // The first pass creates the files and then replaces them. In the second pass they exist
    // already, so both of its saves replace.
    for (const bool unnamed : {true, false}) {
        set_unnamed_temporaries(unnamed);
        for (const std::string& name : names) {
            SCOPED_TRACE(std::to_string(name.size()) + (unnamed ? " unnamed" : " named"));
            std::string error;
            ASSERT_TRUE(write_file_atomic(name, kOld, error)) << error;
            ASSERT_TRUE(write_file_atomic(name, kNew, error)) << error;  // replacing it as well
            EXPECT_EQ(text_of(name), kNew);
        }
    }
    set_unnamed_temporaries(true);
    EXPECT_EQ(names_in(dir.file("")).size(), 4u) << "three files and the deep folder, no temporary";
}

}  // namespace
