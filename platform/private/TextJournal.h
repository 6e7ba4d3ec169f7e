#pragma once
// A text file's journal: its buffer kept in a shared mapping of a small file
// beside it, so that the system keeps the buffered lines whatever way the
// process dies, and the next run can append them (RecoverJournal).
//
// The file is one header page, then the buffer. The header names its owner
// (process id, start time, boot), the file the bytes belong to (path, device,
// inode), and where the buffer stands: two slots {Origin, Span}, Current
// saying which is in force. Origin is the file offset at which byte 0 of the
// buffer belongs; Span the text file's (drained, used) word, of which only
// used counts here. A new origin is written into the slot not in force, then
// Current flips: a process killed at any moment leaves one consistent slot.
//
// Recovery uses the size of the file as its only mark of progress: the bytes
// [size - Origin, used) are appended, then the journal is removed. A kill in
// between leaves a larger size or nothing pending, so a journal is never
// applied twice and nothing is lost. The file's bytes from Origin + Start to
// its end must be the buffer's own: otherwise something else wrote the file
// since, and the journal's bytes no longer have their place.

#include <Orbalog/OrbalogCoreExport.h>

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orbalog {

struct TJournalSlot
{
    std::atomic<std::uint64_t> Span;
    std::atomic<std::int64_t> Origin;
    // Bytes of the buffer before Start are in the file already and may be
    // overwritten; from Start on they stay as they are while the slot is in force.
    std::atomic<std::uint64_t> Start;
};

struct TJournalHeader
{
    static constexpr char MagicText[8] = {'O', 'r', 'b', 'J', 'r', 'n', 'l', '2'};
    static constexpr std::uint32_t CurrentVersion = 2;
    static constexpr std::size_t Size = 4096; // the buffer begins here
    static constexpr std::size_t PathRoom = 3456;
    static constexpr std::size_t HandedRoom = 1024 * 1024;
    static constexpr std::size_t PageSize = 4096;

    char Magic[8]; // written last when the journal is made
    std::uint32_t Version;
    std::uint32_t HeaderSize;
    std::uint32_t BufferSize;
    std::uint32_t HandedSize; // the region of records handed over, after the buffer
    std::uint32_t PathLength;
    std::uint32_t BacktraceSlotSize; // the region of backtrace lines, after that
    std::int64_t Pid;
    std::uint64_t StartTicks; // the owner's start, in clock ticks since boot
    char BootId[40];
    // The file open at the moment (0, 0 while none is).
    std::atomic<std::uint64_t> Device;
    std::atomic<std::uint64_t> Inode;
    std::atomic<std::uint32_t> Current;
    std::uint32_t Reserved;
    TJournalSlot Slots[2];

    // Records handed over from other threads: entries in [0, HandedUsed) of
    // their region, each with its sequence number. Taken is the last one
    // whose record is in the buffer (or was dropped there); while the
    // record Pending is being written, Pending is past Taken and PendingAt
    // holds where the file's journaled bytes ended when it began. A record
    // is in the buffer exactly when the buffer's bytes reach past PendingAt.
    std::atomic<std::uint64_t> HandedUsed;
    std::atomic<std::uint64_t> Taken;
    std::atomic<std::uint64_t> Pending;
    std::atomic<std::int64_t> PendingAt;

    // Backtrace lines: BacktraceSlots slots of BacktraceSlotSize bytes (a
    // length, then the line); Ring packs the first slot and the count. While
    // the lines are being written into the file, BacktraceAt holds where
    // the journaled bytes ended when that began (-1 otherwise).
    std::atomic<std::uint32_t> BacktraceSlots;
    std::uint32_t Reserved2;
    std::atomic<std::uint64_t> BacktraceRing;
    std::atomic<std::int64_t> BacktraceAt;

    char Path[PathRoom];

    static constexpr std::size_t RoundToPage(std::size_t Bytes) { return (Bytes + PageSize - 1) / PageSize * PageSize; }
    std::size_t HandedOffset() const { return RoundToPage(HeaderSize + std::size_t(BufferSize)); }
    std::size_t BacktraceOffset() const { return HandedOffset() + HandedSize; }
};
static_assert(sizeof(TJournalHeader) <= TJournalHeader::Size);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// A record handed over from another thread, as the journal keeps it until
// the tracer's thread has written it.
struct TJournalHanded
{
    std::uint64_t Sequence = 0;
    double Time = 0; // when it was handed over (a TDateTime)
    std::int32_t Level = 0;
    bool Dump = false;
    std::string_view Message; // a dump's caption
    // A dump's:
    std::string_view Name;
    std::string_view Bytes;
    std::uint64_t Address = 0;
    std::int32_t FromIndex = 0, ToIndex = 0, MarkIndex = 0;
};

// A journal made and mapped by this process.
class TJournal
{
public:
    static constexpr std::size_t BacktraceSlotSize = 528;

    TJournal() = default;
    ~TJournal(); // unmaps; the file stays (Remove takes it away)
    TJournal(const TJournal &) = delete;
    TJournal &operator=(const TJournal &) = delete;

    // Makes the journal Path for the file FilePath, with a buffer of
    // BufferSize bytes, and maps it. A file already at Path is left as it
    // is (EEXIST): it is another run's. Answers 0 or errno.
    int Create(const QByteArray &Path, const QByteArray &FilePath, std::size_t BufferSize);
    bool IsOpen() const { return FHeader != nullptr; }
    const QByteArray &Path() const { return FPath; }
    TJournalHeader *Header() const { return FHeader; }
    char *Buffer() const { return reinterpret_cast<char *>(FHeader) + TJournalHeader::Size; }
    // Names the file open at the moment (its handle), or none (-1), which
    // the journaled bytes from Offset on belong to.
    void SetFile(int Handle, std::int64_t Offset) noexcept;
    // Unmaps, and removes the file when Remove.
    void Close(bool Remove) noexcept;

    // Records handed over (the caller keeps them in order, one at a time):
    // false when the region has no room for this one.
    bool PutHanded(const TJournalHanded &Record) noexcept;
    // On the tracer's thread, around the writing of handed record Sequence;
    // End is where the journaled bytes end as it begins.
    void HandedPending(std::uint64_t Sequence, std::int64_t End) noexcept;
    void HandedTaken(std::uint64_t Sequence) noexcept;

    // Gives the backtrace Slots slots of room (emptied); false (and none)
    // when the file cannot grow.
    bool SizeBacktrace(std::uint32_t Slots) noexcept;
    std::uint32_t BacktraceSlots() const { return FBacktraceSlots; }
    // The slots (a length of 4 bytes, then the line), which the owner
    // writes, and the word it publishes the first slot and the count in
    // (first << 32 | count) once a slot is written.
    char *BacktraceRegion() const { return FBacktrace; }
    std::atomic<std::uint64_t> *BacktraceRingWord() const { return &FHeader->BacktraceRing; }
    // Around the writing of the lines into the file, End as above.
    void BacktraceWriting(std::int64_t End) noexcept;
    void BacktraceWritten() noexcept;

private:
    QByteArray FPath;
    TJournalHeader *FHeader = nullptr;
    std::size_t FSize = 0;
    int FHandle = -1;
    std::uint64_t FLastHanded = 0;
    char *FBacktrace = nullptr;
    std::uint32_t FBacktraceSlots = 0;
};

// What a journal holds, read without changing anything.
struct TJournalContents
{
    enum Outcome {
        None, // no journal
        Readable,
        Damaged, // unreadable
        Foreign, // belongs to another file, or the file is another one now
        Failed // the journal or its file cannot be read (EACCES, …)
    };
    Outcome Result = None;
    bool OwnerAlive = false;
    std::int64_t Pid = 0; // the owner named in the journal
    std::string Reason; // why it is not Readable
    // The buffer's bytes from its start, whole lines, and the file offset
    // byte 0 belongs at; the file's size when read, and Start (see TJournalSlot).
    std::string Bytes;
    std::int64_t Origin = 0;
    std::int64_t FileSize = 0;
    std::size_t Start = 0;
    // Records handed over and not in the buffer, in order (their texts point
    // into Storage).
    std::vector<TJournalHanded> Handed;
    // The backtrace's lines, oldest first, unless they are in the buffer.
    std::vector<std::string> Backtrace;
    std::string Storage;
    // Where a line the kill cut begins, in the file: its head (for counting
    // the records among what is appended).
    std::string CutHead;
    // The file's last bytes before Origin + Start (at most 64 KiB), which no
    // recovery changes: where the record before the buffer's is found.
    std::string Tail;
};

// Reads the journal at Path, which should belong to the file FilePath.
ORBALOG_CORE_EXPORT TJournalContents ReadJournal(const QByteArray &Path, const QByteArray &FilePath);

struct TJournalRecovery
{
    enum Outcome {
        None, // no journal
        Applied, // its pending bytes (maybe none) are in the file; the journal is gone
        Live, // its owner is alive: left alone
        Damaged, // unreadable: set aside
        Foreign, // belongs to another file: set aside
        Failed // the file would not take the bytes: left in place for the next start
    };
    Outcome Result = None;
    std::int64_t Pid = 0; // the owner named in the journal
    std::size_t Appended = 0; // the bytes appended
    std::string Reason; // why a journal was not applied
};

// Applies a journal read by ReadJournal to its file (see above): the
// buffer's bytes, then Extra (what the caller made of the handed records
// and the backtrace; the same bytes each time for the same journal), go to
// the file from where it ends. A journal that is damaged or names another
// file is renamed to SetAsidePath.
ORBALOG_CORE_EXPORT TJournalRecovery ApplyJournal(const QByteArray &Path, const QByteArray &FilePath,
                                                  const QByteArray &SetAsidePath, const TJournalContents &Contents,
                                                  std::string_view Extra);

} // namespace Orbalog
