/*
 * Exercises the queue's two stores, the lists kept per priority and a separate arrival-order
 * vector, which share one count. Messages carry their push index as type, so the order they come
 * out in can be read from the types.
 */
#include "transport/client/net_message_queue.h"

#include <gtest/gtest.h>

TEST(NetMessageQueue, FrontTakesTheHighestPriorityInArrivalOrder)
{
    CNetMessageQueue queue;
    const int priorities[] = {2, 4, 1, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(queue.Push(new NetMessage(i, priorities[i])));
    // Priorities 1 to 4 are accepted; 0 and 5 are refused and leave the count at 6.
    EXPECT_FALSE(queue.Push(new NetMessage(99, 0)));
    EXPECT_FALSE(queue.Push(new NetMessage(99, 5)));
    EXPECT_EQ(queue.GetCount(), 6);

    std::vector<int> order;
    while (NetMessage* front = queue.Front()) {
        order.push_back(front->GetType());
        queue.Pop(front->GetPriority());
    }
    // Lower numbers go first: priority 1 holds types 2 and 5, priority 2 holds 0 and 3, then 4 and
    // 1.
    EXPECT_EQ(order, (std::vector<int>{2, 5, 0, 3, 4, 1}));
    EXPECT_EQ(queue.GetCount(), 0);
    queue.Pop(2);  // Nothing for an empty list.
    queue.Pop(9);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(NetMessageQueue, VectorKeepsArrivalOrderAndRemoveFindsByIdentity)
{
    CNetMessageQueue queue;
    for (int i = 0; i < 3; ++i)
        queue.PushBack(new NetMessage(i, 2));
    auto* listed = new NetMessage(7, 2);
    queue.Push(listed);
    EXPECT_EQ(queue.GetCount(), 4);
    EXPECT_EQ(queue.At(1)->GetType(), 1);
    // The count of 4 includes the listed message, but At indexes the vector alone, whose last
    // index is 2.
    EXPECT_EQ(queue.At(3), nullptr);
    queue.RemoveAt(1);
    EXPECT_EQ(queue.FrontOfVector()->GetType(), 0);
    queue.PopFront();
    EXPECT_EQ(queue.FrontOfVector()->GetType(), 2);

    const NetMessage* original = nullptr;
    // Message 2 still waits in the vector, yet the clone comes from the priority lists.
    std::unique_ptr<NetMessage> copy = queue.CloneFront(&original);
    EXPECT_EQ(original, listed);
    EXPECT_EQ(copy->GetType(), 7);
    EXPECT_TRUE(queue.Remove(original));
    EXPECT_FALSE(queue.Remove(original));
    EXPECT_EQ(queue.GetCount(), 1);
    queue.ClearVector();
    EXPECT_EQ(queue.GetCount(), 0);
}
