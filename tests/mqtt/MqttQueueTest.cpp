// The bounded queue: past its bound the oldest messages go and are counted, in order otherwise.

#include <gtest/gtest.h>

#include "mqtt/MqttQueue.h"

namespace vq::mqtt {
namespace {

std::vector<std::string> drain(MqttQueue& q) {
  std::vector<std::string> out;
  for (MqttMessage m; q.pop(m);) out.push_back(m.payload);
  return out;
}

TEST(MqttQueue, AFullQueueDropsTheOldestAndCountsThem) {
  MqttQueue q(3);
  for (const char* p : {"1", "2", "3", "4", "5"}) q.push({"t", p});
  EXPECT_EQ(q.dropped(), 2u);
  EXPECT_EQ(drain(q), (std::vector<std::string>{"3", "4", "5"}));
}

TEST(MqttQueue, AMessagePutBackIsFirstAgainUnlessTheQueueIsFull) {
  MqttQueue q(2);
  q.push({"t", "2"});
  q.pushFront({"t", "1"});
  EXPECT_EQ(q.dropped(), 0u);
  q.pushFront({"t", "0"});  // full: the one put back is the oldest, so it is the one dropped
  EXPECT_EQ(q.dropped(), 1u);
  EXPECT_EQ(drain(q), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace vq::mqtt
