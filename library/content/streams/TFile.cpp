// The file device of tag file streams.
#include "content/streams/TFile.h"

#include "Qor/Tarvik/files/File.h"

#include <string>

namespace dapplex {

TFile::TFile(Qor::File* file, bool owns) : file(file), owns(owns) {}

TFile::~TFile()
{
    // An unowned file stays open and alive for its owner.
    if (owns)
        delete file;
}

void TFile::Reset()
{
    // A closed file stays closed.
    if (!file->IsOpen())
        return;
    // The name and encoding are taken before Close so the same file can be reopened with them;
    // CreateTruncate empties it.
    const std::string name = file->Name();
    const int encoding = file->GetEncoding();
    file->Close();
    file->Open(name.c_str(), Qor::File::WritePlain | Qor::File::CreateTruncate, encoding);
}

bool TFile::AtEnd()
{
    // The stream is at its end only when the file sits at its size and no read-ahead bytes remain.
    return file->Tell() == file->Size() && Pending() == 0;
}

std::uint32_t TFile::Tell()
{
    return std::uint32_t(file->Tell() - Pending());
}

bool TFile::IsOpen()
{
    return file->IsOpen();
}

std::uint32_t TFile::Write(const void* data, std::uint32_t n)
{
    return std::uint32_t(file->Write(data, n, 1));
}

std::uint32_t TFile::Read(void* data, std::uint32_t n)
{
    return std::uint32_t(file->Read(data, n, 1));
}

std::uint64_t TFile::SizeHint()
{
    // A closed file hints 0.
    return file->IsOpen() ? file->Size() : 0;
}

void TFile::Seek(std::int64_t offset, int origin)
{
    // Origin 1 counts from the logical position, so the read-ahead is taken off. With the file at
    // 100, 20 bytes pending and offset 5, the file moves to 85.
    if (origin == 1)
        offset -= Pending();
    file->Seek(long(offset), Qor::FileSeek(origin));
}

} // namespace dapplex
