// The hand-off between a tracer's thread and the forwarder's: entries come
// out whole and in order across the ring's end, a full ring leaves records
// to the log and then takes them again, and a reader that sleeps whenever it
// finds the ring empty is always woken by the next record.

#include <Orbalog/private/TForwardQueue.h>
#include <Orbalog/private/WakeFence.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

using namespace Orbalog;

namespace {

std::string TextOf(int Number, std::size_t Length)
{
    std::string text(Length, ' ');
    for (std::size_t i = 0; i < Length; ++i)
        text[i] = char('a' + (Number * 7 + int(i)) % 26);
    return text;
}

TQueuedRecord *Put(TForwardQueue &Queue, int Number, std::string_view Text)
{
    TQueuedRecord *entry = Queue.Reserve(Text);
    if (entry == nullptr)
        return nullptr;
    entry->Run = 1;
    entry->Number = Number;
    entry->Level = Number % 5;
    entry->LogEnd = Number * 100;
    Queue.Publish();
    return entry;
}

} // namespace

class TForwardQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void entriesComeOutWholeAndInOrder_data();
    void entriesComeOutWholeAndInOrder();
    void aFullRingSendsTheReaderToTheLog();
    void aSleepingReaderIsAlwaysWoken_data();
    void aSleepingReaderIsAlwaysWoken();
};

void TForwardQueueTest::entriesComeOutWholeAndInOrder_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<std::vector<int>>("lengths");
    // Every length the short copy treats apart, around its bounds.
    QTest::newRow("short texts, many laps")
        << 512 << std::vector<int>{0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 100};
    QTest::newRow("texts near a quarter of the ring") << 1024 << std::vector<int>{200, 256, 257, 17, 255};
}

// One thread writes, reads now and then, and writes on, so that entries meet
// the ring's end at every offset and the ring is sometimes full.
void TForwardQueueTest::entriesComeOutWholeAndInOrder()
{
    QFETCH(int, capacity);
    QFETCH(std::vector<int>, lengths);
    TForwardQueue queue{std::size_t(capacity)};
    struct TExpected
    {
        int Number;
        std::string Text;
        bool OnDisk;
    };
    std::vector<TExpected> waiting;
    std::size_t next = 0; // of waiting, the next to come out
    int taken = 0, inRing = 0, textsOnDisk = 0;
    auto take = [&](int Count) {
        TRecordRing &ring = queue.Ring();
        for (int i = 0; i < Count; ++i) {
            const TQueuedRecord *entry = ring.Peek();
            if (entry == nullptr) {
                QCOMPARE(next, waiting.size());
                return;
            }
            QVERIFY(next < waiting.size());
            const TExpected &expected = waiting[next++];
            QCOMPARE(entry->Number, expected.Number);
            QCOMPARE(entry->Level, expected.Number % 5);
            QCOMPARE(entry->LogEnd, std::int64_t(expected.Number) * 100);
            QCOMPARE(bool(entry->Flags & TQueuedRecord::TextOnDisk), expected.OnDisk);
            QCOMPARE(entry->Text(), expected.OnDisk ? std::string_view() : std::string_view(expected.Text));
            ring.Pop();
            ++taken;
        }
    };
    for (int number = 0; number < 5000; ++number) {
        const std::string text = TextOf(number, std::size_t(lengths[std::size_t(number) % lengths.size()]));
        if (const TQueuedRecord *entry = Put(queue, number, text)) {
            const bool onDisk = entry->Flags & TQueuedRecord::TextOnDisk;
            waiting.push_back({number, text, onDisk});
            ++(onDisk ? textsOnDisk : inRing);
        }
        // The reader keeps up for a while, then stops for a while.
        if (number % 3 == 2 && (number / 100) % 4 != 3)
            take(number % 7 == 0 ? 3 : 4);
        if (QTest::currentTestFailed())
            return;
    }
    take(1 << 30);
    QCOMPARE(std::size_t(taken), waiting.size());
    qDebug("%d entries with their text, %d with the text left to the log, %d left out", inRing, textsOnDisk,
           5000 - taken);
    QVERIFY(inRing > 1000);
    QVERIFY(textsOnDisk > 0);
    QVERIFY(queue.Ring().Empty());
}

// Once a text finds no room, headers alone go in; once not even a header
// does, records are left out, and the ring is looked at again only after a
// while. Records then go in again, and their texts once half the ring is free.
void TForwardQueueTest::aFullRingSendsTheReaderToTheLog()
{
    TForwardQueue queue(1024);
    const std::string text(24, 'x'); // 64 bytes an entry
    int number = 0;
    while (Put(queue, number, text) != nullptr) {
        ++number;
        QVERIFY(number < 100);
    }
    QCOMPARE(number, 1024 / 64);

    // The reader takes everything; the writer does not look for a while.
    while (queue.Ring().Peek() != nullptr)
        queue.Ring().Pop();
    for (int i = 0; i < TForwardQueue::FullLookEvery; ++i)
        QVERIFY(Put(queue, ++number, text) == nullptr);

    // Then records go in again, by header first, and with their text again
    // before long.
    const TQueuedRecord *entry = Put(queue, ++number, text);
    QVERIFY(entry != nullptr);
    QVERIFY(entry->Flags & TQueuedRecord::TextOnDisk);
    queue.Ring().Pop();
    int headersOnly = 1;
    for (;;) {
        entry = Put(queue, ++number, text);
        QVERIFY(entry != nullptr);
        const bool onDisk = entry->Flags & TQueuedRecord::TextOnDisk;
        QCOMPARE(queue.Ring().Peek()->Number, number);
        queue.Ring().Pop();
        if (!onDisk)
            break;
        ++headersOnly;
        QVERIFY(headersOnly <= TForwardQueue::FullLookEvery);
    }
    QCOMPARE(entry->Text(), std::string_view(text));
}

void TForwardQueueTest::aSleepingReaderIsAlwaysWoken_data()
{
    QTest::addColumn<bool>("heavyFence");
    QTest::newRow("the reader's system-wide fence") << true;
    QTest::newRow("a full fence on each side") << false;
}

// The reader sleeps, with no timed look, each time it finds the ring empty:
// a wake-up lost between the writer's publishing and the reader's falling
// asleep would leave it asleep with records waiting.
void TForwardQueueTest::aSleepingReaderIsAlwaysWoken()
{
    QFETCH(bool, heavyFence);
    WakeFence::Prepare();
    const bool heavyWorks = WakeFence::GHeavyWorks.load();
    if (heavyFence && !heavyWorks)
        QSKIP("this system refuses membarrier(2): only the full fences are in use here");
    WakeFence::GHeavyWorks.store(heavyFence);
    struct TRestore
    {
        bool Value;
        ~TRestore() { WakeFence::GHeavyWorks.store(Value); }
    } restore{heavyWorks};

    TForwardQueue queue(1 << 16);
    constexpr int Records = 100000;
    std::atomic<int> received{0};
    std::atomic<bool> stuck{false}, disorder{false};
    int sleeps = 0;
    std::thread reader([&] {
        TRecordRing &ring = queue.Ring();
        int expected = 0;
        while (expected < Records) {
            if (const TQueuedRecord *entry = ring.Peek()) {
                if (entry->Number != expected)
                    disorder = true;
                ring.Pop();
                received.store(++expected, std::memory_order_relaxed);
                continue;
            }
            queue.SetReaderSleeping(true);
            if (!ring.Empty()) {
                queue.SetReaderSleeping(false);
                continue;
            }
            ++sleeps;
            pollfd wake{int(queue.WakeHandle()), POLLIN, 0};
            if (::poll(&wake, 1, 10000) != 1) {
                stuck = true;
                return;
            }
            queue.DrainWake();
            queue.SetReaderSleeping(false);
        }
    });
    // Each record once the reader has taken the one before, after a pause of
    // varying length, so that it is published at every moment of the
    // reader's falling asleep.
    std::mt19937 random(12345);
    const std::string text = "a record";
    for (int number = 0; number < Records && !stuck; ++number) {
        while (received.load(std::memory_order_relaxed) < number && !stuck)
            ;
        for (int spin = int(random() % 400); spin > 0; --spin)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        QVERIFY(Put(queue, number, text) != nullptr);
    }
    reader.join();
    QVERIFY2(!stuck, qPrintable(QStringLiteral("the reader slept on with records waiting, after %1 of %2")
                                    .arg(received.load())
                                    .arg(Records)));
    QVERIFY(!disorder);
    QCOMPARE(received.load(), Records);
    QVERIFY2(sleeps > 100, qPrintable(QStringLiteral("the reader slept only %1 times").arg(sleeps)));
}

QTEST_GUILESS_MAIN(TForwardQueueTest)
#include "TForwardQueueTest.moc"
