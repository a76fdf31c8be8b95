// Binary tag files: any bytes read without harm, every view of the tree
// stays inside the file, and the tree read back from what the writer wrote
// is written again byte for byte.
#include "content/streams/TBuffer.h"
#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/TDBBinaryFile.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace dapplex;

namespace {

std::string rewrite(const void* data, std::size_t size)
{
    Qor::DynamicBuffer in(const_cast<void*>(data), size, true);
    TBuffer reader(&in, false);
    const Ref<TDBBinaryFile> file = MakeRef<TDBBinaryFile>();
    file->Read(reader);
    const TDBContainer tags(file->GetRoot());
    Qor::DynamicBuffer out;
    TBuffer writer(&out, false);
    if (!WriteBinaryTagFile(tags, writer))
        __builtin_trap();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string once = rewrite(data, size);
    const std::string twice = rewrite(once.data(), once.size());
    if (once != twice)
        __builtin_trap();
    return 0;
}
