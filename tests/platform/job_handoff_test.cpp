// The look of a job hand-off: it takes one post when there is one and comes back without taking
// anything when none comes.
#include <gtest/gtest.h>
#include <semaphore.h>

#include "platform/job_handoff.h"

namespace {

int value(sem_t* s) {
    int v = -1;
    sem_getvalue(s, &v);
    return v;
}

TEST(JobLook, TakesOnePostAtATimeAndReturnsEmptyHanded) {
    sem_t s;
    ASSERT_EQ(sem_init(&s, 0, 2), 0);
    EXPECT_TRUE(job_look(&s));
    EXPECT_EQ(value(&s), 1);
    EXPECT_TRUE(job_look(&s));
    EXPECT_EQ(value(&s), 0);
    EXPECT_FALSE(job_look(&s));
    EXPECT_EQ(value(&s), 0);
    sem_post(&s);
    EXPECT_TRUE(job_look(&s));
    EXPECT_EQ(value(&s), 0);
    sem_destroy(&s);
}

}  // namespace
