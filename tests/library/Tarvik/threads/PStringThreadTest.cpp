// Pooled strings shared by several threads: the handles of one text on
// different threads share a node, so its count must stay exact.
#include "Qor/Tarvik/PString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(PString, CountsStayExactWhenThreadsShareNodes)
{
    const Qor::PString anchor("shared-across-threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &anchor] {
            for (int i = 0; i < 2000; ++i) {
                Qor::PString a("shared-across-threads");
                Qor::PString b = a;
                Qor::PString c = anchor;
                Qor::PString own(("thread-" + std::to_string(t) + "-" + std::to_string(i % 50)).c_str());
                own.ToUpper();
                if (!(a == anchor) || !(c == b))
                    ADD_FAILURE() << "handles of one text differ";
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(anchor.GetNode()->count.load(), 1);
}
