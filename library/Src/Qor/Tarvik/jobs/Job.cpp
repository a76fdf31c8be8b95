// The job's clock and its parent bookkeeping.
#include "Qor/Tarvik/jobs/Job.h"
#include "Qor/Tarvik/base/Time.h"

namespace Qor {

std::uint64_t Job::NowMs()
{
    return Time::Ms64();
}

Job::Job(Job* parent) : parent(parent)
{
    // Start and end both begin at the creation time, so their difference stays 0 until the job is
    // processed.
    creationTime = startTime = endTime = NowMs();
    if (parent)
        parent->Lock();
}

Job::~Job() = default;

void Job::Dispatch()
{
    if (parent)
        parent->Unlock();
}

void Job::StartProcessing()
{
    // Reset when processing begins, while the creation time stays, so start minus creation is the
    // time spent waiting in the queue.
    startTime = NowMs();
}

void Job::EndProcessing()
{
    endTime = NowMs();
}

} // namespace Qor
