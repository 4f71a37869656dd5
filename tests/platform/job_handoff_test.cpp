// The look of a job hand-off: it takes one post when there is one and comes back without taking
// anything when none comes.
#include <gtest/gtest.h>

#include "platform/job_handoff.h"

namespace {

TEST(JobLook, TakesOnePostAtATimeAndReturnsEmptyHanded) {
    Semaphore s(2);
    EXPECT_TRUE(job_look(s));
    EXPECT_EQ(s.Value(), 1);
    EXPECT_TRUE(s.Look());
    EXPECT_EQ(s.Value(), 0);
    EXPECT_FALSE(job_look(s));
    EXPECT_EQ(s.Value(), 0);
    s.Post();
    EXPECT_TRUE(job_look(s));
    EXPECT_EQ(s.Value(), 0);
}

}  // namespace
