/*
 * Checks that appending links nodes in order with each node's owner set, and that unlinking all
 * clears the list's ends and every node's links, so a freed node can start a list again.
 */
#include "core/EIntrusiveList.h"

#include <gtest/gtest.h>

TEST(EIntrusiveList, UnlinkAllLeavesEveryNodeFree) {
  EIntrusiveList list;
  EIntrusiveNode nodes[3];
  for (EIntrusiveNode& node : nodes) list.append(&node);
  EXPECT_EQ(list.head, &nodes[0]);
  EXPECT_EQ(list.tail, &nodes[2]);
  EXPECT_EQ(nodes[0].next, &nodes[1]);
  EXPECT_EQ(nodes[1].list, &list);
  list.unlinkAll();
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  for (EIntrusiveNode& node : nodes) {
    EXPECT_EQ(node.list, nullptr);
    EXPECT_EQ(node.next, nullptr);
  }
  list.unlinkAll();  // an empty list stays empty
  EXPECT_EQ(list.head, nullptr);
  // With a single node, that node is both head and tail.
  list.append(&nodes[1]);
  EXPECT_EQ(list.head, &nodes[1]);
  EXPECT_EQ(list.tail, &nodes[1]);
}
