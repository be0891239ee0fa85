#include "store/namecache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/dosfold.h"
#include "dos/dospath.h"

namespace {

constexpr unsigned char FlagChecked = 1;
constexpr unsigned char FlagWritten = 2;
constexpr uint32_t SlotEmpty = 0, SlotRemoved = 1;  // else the entry's offset + 2
constexpr uint32_t WatchMask =
    IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct NameCacheState {
    int DirFd = -1;
    std::string HostDir;
    bool Started = false;  // the directory has been read (at the first miss)
    bool NoWatch = false;  // the run asked for no more watch: each miss reads the directory
    int Wd = -1;           // the directory's watch on the instance, -1 without one
    bool Stale = false;    // the watch missed events: read the directory again
    bool Unlisted = false;  // the last read of the directory failed: its names are unknown
    // Entries: a flags byte, the name, a NUL. Removed ones stay until the
    // dead bytes are half the buffer.
    char* Text = nullptr;
    size_t TextUsed = 0, TextCap = 0, TextDead = 0;
    uint32_t* Slots = nullptr;
    size_t SlotCount = 0;  // a power of two, or 0
    size_t Live = 0, Removed = 0;
    uint64_t Changes = 0;  // counts every change to the slots or entries' places
    uint64_t Forgets = 0;  // counts every name removed, the listing read again, the cache closed
};
NameCacheState Cache;

// One inotify instance for the process, made at the first watch and never
// closed: closing an instance soon after a watch went waits for the
// kernel's grace period (milliseconds), while removing a watch does not.
// A watch is removed as soon as the run needs it no more, so that by the
// time the process ends there is nothing left to wait for. -1: none (yet,
// or inotify refused: then -2).
int Instance = -1;

uint32_t FoldHash(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s; ++s) h = (h ^ (unsigned char)DosFold(*s)) * 16777619u;
    return h;
}

bool FoldEqual(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (DosFold(*a) != DosFold(*b)) return false;
    return *a == *b;
}

const char* EntryName(uint32_t slot) { return Cache.Text + (slot - 2) + 1; }
unsigned char& EntryFlags(uint32_t slot) { return (unsigned char&)Cache.Text[slot - 2]; }

void PutSlot(uint32_t* slots, size_t count, uint32_t value) {
    size_t mask = count - 1;
    for (size_t i = FoldHash(EntryName(value)) & mask;; i = (i + 1) & mask) {
        if (slots[i] == SlotEmpty) {
            slots[i] = value;
            return;
        }
    }
}

// A table of count slots (room for the live entries) over the
// entries kept; with compact, the removed entries' bytes go too.
void Rebuild(size_t count, bool compact) {
    ++Cache.Changes;
    if (compact) {
        size_t cap = Cache.TextUsed - Cache.TextDead + 16384;
        char* text = static_cast<char*>(malloc(cap));
        if (text == nullptr) abort();
        size_t at = 0;
        for (size_t i = 0; i < Cache.SlotCount; ++i) {
            uint32_t s = Cache.Slots[i];
            if (s < 2) continue;
            size_t len = strlen(EntryName(s)) + 2;
            memcpy(text + at, Cache.Text + (s - 2), len);
            Cache.Slots[i] = (uint32_t)at + 2;
            at += len;
        }
        free(Cache.Text);
        Cache.Text = text;
        Cache.TextCap = cap;
        Cache.TextUsed = at;
        Cache.TextDead = 0;
    }
    uint32_t* slots = static_cast<uint32_t*>(calloc(count, sizeof(uint32_t)));
    if (slots == nullptr) abort();
    for (size_t i = 0; i < Cache.SlotCount; ++i)
        if (Cache.Slots[i] >= 2) PutSlot(slots, count, Cache.Slots[i]);
    free(Cache.Slots);
    Cache.Slots = slots;
    Cache.SlotCount = count;
    Cache.Removed = 0;
}

// The last name FindExact looked for and what it found, while no slot has
// changed since: a record asks for its file's name several times in a row.
struct LastFound {
    uint64_t Changes = UINT64_MAX;  // Cache.Changes when found
    std::string Name;
    size_t Slot = 0;
};
LastFound Last;

// The slot of exactly this spelling, or SlotCount when there is none.
size_t FindExact(const char* name) {
    if (Cache.SlotCount == 0) return 0;
    if (Last.Changes == Cache.Changes && Last.Name == name) return Last.Slot;
    size_t mask = Cache.SlotCount - 1;
    size_t found = Cache.SlotCount;
    for (size_t i = FoldHash(name) & mask; Cache.Slots[i] != SlotEmpty; i = (i + 1) & mask)
        if (Cache.Slots[i] >= 2 && strcmp(EntryName(Cache.Slots[i]), name) == 0) {
            found = i;
            break;
        }
    Last.Changes = Cache.Changes;
    Last.Name.assign(name);
    Last.Slot = found;
    return found;
}

void Add(const char* name, unsigned char flags) {
    if (FindExact(name) != Cache.SlotCount) return;
    // Filled to at most 70 %: short probes, a few bytes a name.
    if ((Cache.Live + Cache.Removed + 1) * 10 > Cache.SlotCount * 7) {
        size_t count = Cache.SlotCount == 0 ? 1024 : Cache.SlotCount;
        while ((Cache.Live + 1) * 10 > count * 7) count *= 2;
        Rebuild(count, false);
    }
    ++Cache.Changes;
    size_t len = strlen(name) + 2;
    if (Cache.TextUsed + len > Cache.TextCap) {
        size_t cap = Cache.TextCap == 0 ? 16384 : Cache.TextCap * 2;
        while (Cache.TextUsed + len > cap) cap *= 2;
        char* text = static_cast<char*>(realloc(Cache.Text, cap));
        if (text == nullptr) abort();
        Cache.Text = text;
        Cache.TextCap = cap;
    }
    uint32_t slot = (uint32_t)Cache.TextUsed + 2;
    Cache.Text[Cache.TextUsed] = (char)flags;
    memcpy(Cache.Text + Cache.TextUsed + 1, name, len - 1);
    Cache.TextUsed += len;
    PutSlot(Cache.Slots, Cache.SlotCount, slot);
    ++Cache.Live;
}

// Removes name's entry; forget: it can take a name held away (not when
// the run is only done with it).
void Remove(const char* name, bool forget = true) {
    size_t i = FindExact(name);
    if (i == Cache.SlotCount) return;
    ++Cache.Changes;
    if (forget) ++Cache.Forgets;
    Cache.TextDead += strlen(name) + 2;
    Cache.Slots[i] = SlotRemoved;
    --Cache.Live;
    ++Cache.Removed;
    if (Cache.TextDead > 65536 && Cache.TextDead * 2 > Cache.TextUsed) Rebuild(Cache.SlotCount, true);
}

void Clear() {
    ++Cache.Changes;
    ++Cache.Forgets;
    free(Cache.Text);
    free(Cache.Slots);
    Cache.Text = nullptr;
    Cache.Slots = nullptr;
    Cache.TextUsed = Cache.TextCap = Cache.TextDead = 0;
    Cache.SlotCount = Cache.Live = Cache.Removed = 0;
}

// Reads the directory afresh. The marks of names read again are kept.
void Rescan() {
    std::string marked;  // each: its flags, the name, a NUL
    for (size_t i = 0; i < Cache.SlotCount; ++i)
        if (Cache.Slots[i] >= 2 && EntryFlags(Cache.Slots[i]) != 0)
            marked.append(1, (char)EntryFlags(Cache.Slots[i])).append(EntryName(Cache.Slots[i])).push_back('\0');
    // Emptied in place: the buffers take the names read again.
    ++Cache.Changes;
    ++Cache.Forgets;
    if (Cache.SlotCount > 0) memset(Cache.Slots, 0, Cache.SlotCount * sizeof(uint32_t));
    Cache.TextUsed = Cache.TextDead = 0;
    Cache.Live = Cache.Removed = 0;
    int fd = Cache.DirFd >= 0 ? openat(Cache.DirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : open(Cache.HostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    Cache.Unlisted = d == nullptr;
    if (d == nullptr) {
        if (fd >= 0) close(fd);
        return;  // nothing known: every name is asked for afresh
    }
    while (dirent* ent = readdir(d)) {
        const char* n = ent->d_name;
        if (strcmp(n, ".") == 0 || strcmp(n, "..") == 0) continue;
        Add(n, 0);
    }
    closedir(d);
    for (size_t at = 0; at < marked.size(); at += strlen(marked.c_str() + at) + 1) {
        size_t i = FindExact(marked.c_str() + at + 1);
        if (i != Cache.SlotCount) EntryFlags(Cache.Slots[i]) |= (unsigned char)marked[at];
    }
}

// The directory's watch removed; what the instance still holds of it is
// passed over by its number.
void DropWatch() {
    if (Cache.Wd >= 0) inotify_rm_watch(Instance, Cache.Wd);
    Cache.Wd = -1;
}

// A read hands over every event that fits: one that left room for the
// longest event found the queue empty, and a second read would only say so.
bool QueueWasEmptied(ssize_t got, size_t room) {
    return (size_t)got + sizeof(struct inotify_event) + NAME_MAX + 1 <= room;
}

// Applies the events waiting on the watch. An overflow, or the directory
// itself gone or moved, marks the names stale. Events of watches that went
// before (another directory, an earlier run) are passed over.
void ApplyEvents() {
    alignas(struct inotify_event) char buf[16384];
    while (Cache.Wd >= 0) {
        ssize_t n = read(Instance, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) {
                DropWatch();
                Cache.Stale = true;
            }
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
            at += (ssize_t)(sizeof(struct inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) Cache.Stale = true;
            if (ev->wd != Cache.Wd) continue;
            if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // This directory is no longer the one watched.
                DropWatch();
                Cache.Stale = true;
                return;
            }
            if (ev->len == 0 || ev->name[0] == '\0') continue;
            if (ev->mask & (IN_CREATE | IN_MOVED_TO)) Add(ev->name, 0);
            if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) Remove(ev->name);
        }
        if (QueueWasEmptied(n, sizeof buf)) return;
    }
}

// Empties the instance's queue of what earlier watches left there.
void DrainInstance() {
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(Instance, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || QueueWasEmptied(n, sizeof buf)) return;
    }
}

// File systems whose changes made on another machine (or by a server)
// inotify never sees.
bool RemoteFileSystem(const std::string& dir) {
    struct statfs fs;
    if (statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return true;
    switch ((unsigned long)fs.f_type) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x564C:      // NCP
        case 0x73757245:  // Coda
        case 0x5346414F:  // AFS
        case 0x00C36400:  // Ceph
        case 0x01021997:  // 9P (a host folder shared into a virtual machine)
        case 0x65735546:  // FUSE (sshfs and the like)
        case 0x7461636F:  // OCFS2
        case 0x01161970:  // GFS2
            return true;
        default:
            return false;
    }
}

// The watch first, then the listing: a change while it is read shows.
void Start() {
    Cache.Started = true;
    if (!Cache.NoWatch && !RemoteFileSystem(Cache.HostDir)) {
        if (Instance == -1) {
            Instance = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (Instance < 0) Instance = -2;
        }
        if (Instance >= 0) {
            DrainInstance();
            // The handle's own directory, even should its path change now.
            int dirFd = Cache.DirFd;
            std::string path = dirFd >= 0 ? "/proc/self/fd/" + std::to_string(dirFd) : Cache.HostDir;
            Cache.Wd = inotify_add_watch(Instance, path.c_str(), WatchMask);
            if (Cache.Wd < 0 && dirFd >= 0) Cache.Wd = inotify_add_watch(Instance, Cache.HostDir.c_str(), WatchMask);
        }
    }
    Rescan();
}

}  // namespace

void NameCacheOpen(int dirFd, const std::string& hostDir) {
    NameCacheClose();
    Cache.DirFd = dirFd;
    Cache.HostDir = hostDir;
}

void NameCacheClose() {
    DropWatch();
    Clear();
    // What was found before is no longer.
    uint64_t changes = Cache.Changes + 1, forgets = Cache.Forgets + 1;
    Cache = NameCacheState();
    Cache.Changes = changes;
    Cache.Forgets = forgets;
}

void NameCacheUnwatch() {
    Cache.NoWatch = true;
    if (!Cache.Started) return;
    ApplyEvents();
    // From here each miss reads the directory, whatever the watch missed.
    DropWatch();
    Cache.Stale = false;
}

bool NameCacheWatched() { return Cache.Wd >= 0 && !Cache.Stale; }

bool NameCacheUnlisted() { return Cache.Unlisted; }

uint64_t NameCacheForgetCount() { return Cache.Forgets; }

bool NameCacheFind(const std::string& name, std::string& stored) {
    if (Cache.SlotCount == 0) return false;
    if (FindExact(name.c_str()) != Cache.SlotCount) {
        stored.assign(name);  // the exact spelling stored comes first
        return true;
    }
    // Before the folder is read, the names held are only those the run
    // opened: another spelling may sort before them.
    if (!Cache.Started) return false;
    const char* best = nullptr;
    size_t mask = Cache.SlotCount - 1;
    for (size_t i = FoldHash(name.c_str()) & mask; Cache.Slots[i] != SlotEmpty; i = (i + 1) & mask) {
        if (Cache.Slots[i] < 2) continue;
        const char* n = EntryName(Cache.Slots[i]);
        if (!FoldEqual(n, name.c_str())) continue;
        if (name == n) {
            best = n;
            break;
        }
        if (best == nullptr || strcmp(n, best) < 0) best = n;
    }
    if (best == nullptr) return false;
    stored.assign(best);
    return true;
}

bool NameCacheOtherSpelling(const std::string& name, std::string& other) {
    if (Cache.SlotCount == 0) return false;
    size_t mask = Cache.SlotCount - 1;
    bool found = false;
    for (size_t i = FoldHash(name.c_str()) & mask; Cache.Slots[i] != SlotEmpty; i = (i + 1) & mask) {
        if (Cache.Slots[i] < 2) continue;
        const char* n = EntryName(Cache.Slots[i]);
        if (name == n || !FoldEqual(n, name.c_str())) continue;
        if (!found || strcmp(n, other.c_str()) < 0) other.assign(n);
        found = true;
    }
    return found;
}

void NameCacheCatchUp() {
    if (!Cache.Started) {
        Start();
        return;
    }
    ApplyEvents();
    if (Cache.Wd >= 0 && !Cache.Stale) return;
    // Read again; with the watch still there, what comes later is events.
    Rescan();
    if (Cache.Wd >= 0) Cache.Stale = false;
}

// No name held for another changes: the forget count stays.
void NameCacheDone(const std::string& name) { Remove(name.c_str(), false); }

void NameCacheAdd(const std::string& name) { Add(name.c_str(), 0); }

void NameCacheRemove(const std::string& name) { Remove(name.c_str()); }

bool NameCacheChecked(const std::string& name) {
    size_t i = FindExact(name.c_str());
    return i != Cache.SlotCount && (EntryFlags(Cache.Slots[i]) & FlagChecked);
}

namespace {

// Sets a mark on name; false when it was set already.
bool Mark(const std::string& name, unsigned char flag) {
    size_t i = FindExact(name.c_str());
    if (i == Cache.SlotCount) {
        Add(name.c_str(), flag);
        return true;
    }
    bool was = EntryFlags(Cache.Slots[i]) & flag;
    EntryFlags(Cache.Slots[i]) |= flag;
    return !was;
}

}  // namespace

void NameCacheMarkChecked(const std::string& name) { Mark(name, FlagChecked); }

bool NameCacheMarkWritten(const std::string& name) { return Mark(name, FlagWritten); }
