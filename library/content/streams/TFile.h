// TFile, a TStream over an open Qor::File. An owned file is closed and freed
// with the stream. Transfers through a file that is not open raise the
// file's Qor::FileEx; the tag file code only reaches the device after a
// successful open.
#pragma once

#include "content/streams/TStream.h"

namespace Qor {
class File;
}

namespace dapplex {

class TFile : public TStream {
public:
    TFile(Qor::File* file, bool owns);
    ~TFile() override;

    // Opens the same file again, emptied, for writing.
    void Reset() override;
    bool AtEnd() override;
    std::uint32_t Tell() override;
    bool IsOpen() override;
    std::uint32_t Write(const void* data, std::uint32_t n) override;
    std::uint32_t Read(void* data, std::uint32_t n) override;
    void Seek(std::int64_t offset, int origin) override;
    std::uint64_t SizeHint() override;

private:
    Qor::File* file;
    bool owns;
};

} // namespace dapplex
