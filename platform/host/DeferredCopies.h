// Copies put off until it is known whether a later writer replaces their
// targets whole anyway, so that a big file is not copied only to be
// overwritten: each stands for copyFileReplacing(source, target) made at once,
// and the files end as they would have.
//
// A put-off copy keeps its target's place at once (an empty file where
// nothing stands, or the file that stands there left as it is), so that the
// names later writers resolve are the ones the copy would have left. When
// the copies are finished, a target that is still the file it was when its
// copy was put off gets the copy's bytes; one that a writer has replaced (by
// a rename, as every replacement here does) has the later bytes already.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace host {

class DeferredCopies {
public:
    // Copies whose target's file name `wanted` accepts are put off; every
    // other copy is made at once.
    explicit DeferredCopies(std::function<bool(std::string_view fileName)> wanted);

    // copyFileReplacing(source, target), at once or put off. False when it
    // fails at once (a source past kMostCopiedFileBytes among them, refused
    // before any place is kept), or when the target's place cannot be kept (a link, a
    // folder or anything but a regular file standing there); `cause`, when
    // given, tells why (host/Cause.h).
    // A copy put off to a file that an earlier one was put off to takes the
    // earlier one's place, as it would have replaced its bytes.
    bool copy(const std::string& source, const std::string& target, int* cause = nullptr);

    // Makes the copies that were put off, in their order, where the target
    // is still the file it was. False at the first that fails, its source in
    // `failedSource`, why in `cause`.
    bool finish(std::string* failedSource = nullptr, int* cause = nullptr);

private:
    bool copyNowOrLater(const std::string& source, const std::string& target);
    bool finishAll(std::string* failedSource);

    struct Pending {
        std::string source;
        std::string target;
        dev_t device;
        ino_t inode;
    };
    std::function<bool(std::string_view)> wanted_;
    std::vector<Pending> pending_;
};

} // namespace host
