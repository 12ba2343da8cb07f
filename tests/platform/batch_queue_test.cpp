#include "platform/batch_queue.h"
#include "qt_printers.h"

#include <QString>
#include <gtest/gtest.h>
#include <thread>

using namespace dexil;

namespace {

using TextQueue = BatchQueue<QString>;

TextQueue::Batch batchOf(const QString& text)
{
    return TextQueue::Batch{text};
}

TEST(BatchQueue, HandsOverBatchesInOrderUntilTheReaderFinishes)
{
    TextQueue queue(2);
    std::thread reader([&] {
        // More batches than the queue holds: the reader waits for room.
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(queue.push(batchOf(QString::number(i))));
        queue.finish();
    });
    TextQueue::Batch batch;
    int next = 0;
    while (queue.pop(batch)) {
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch[0], QString::number(next++));
    }
    reader.join();
    EXPECT_EQ(next, 50);
    EXPECT_FALSE(queue.pop(batch));
}

TEST(BatchQueue, ClosingReleasesAWaitingReaderAndRefusesLaterBatches)
{
    TextQueue queue(1);
    ASSERT_TRUE(queue.push(batchOf("a")));
    bool secondPushed = true;
    std::thread reader([&] { secondPushed = queue.push(batchOf("b")); });
    queue.close();
    reader.join();
    EXPECT_FALSE(secondPushed);
    EXPECT_FALSE(queue.push(batchOf("c")));
    TextQueue::Batch batch;
    EXPECT_FALSE(queue.pop(batch));
}

// A stored batch given back is let go by the reader's next push, on the
// reader's thread, not by the storing side.
TEST(BatchQueue, ABatchGivenBackIsLetGoByTheReadersNextPush)
{
    TextQueue queue(4);
    const QString term = QString::number(12345); // shared with the batch's item
    ASSERT_TRUE(queue.push(batchOf(term)));
    TextQueue::Batch batch;
    ASSERT_TRUE(queue.pop(batch));
    queue.giveBack(std::move(batch));
    EXPECT_FALSE(term.isDetached()) << "the batch was let go by the storing side";
    std::thread reader([&] { EXPECT_TRUE(queue.push(batchOf("next"))); });
    reader.join();
    EXPECT_TRUE(term.isDetached()) << "the reader kept the batch";
    ASSERT_TRUE(queue.pop(batch));
    EXPECT_EQ(batch[0], "next");
}

} // namespace
