// Text tag files: any bytes read without harm, and the tree read back from
// what the writer wrote is written again byte for byte. (The first rewrite
// may change a value's kind, as a float printed "1e+010" reads back as a
// text; from then on the form is fixed.)
#include "content/streams/TBuffer.h"
#include "content/tagfiles/TextTagFile.h"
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
    TDBContainer tags;
    ReadTextTagFile(tags, reader, false);
    Qor::DynamicBuffer out;
    TBuffer writer(&out, false);
    WriteTextTagFile(tags, writer);
    return out.GetData() ? std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string once = rewrite(data, size);
    const std::string twice = rewrite(once.data(), once.size());
    const std::string thrice = rewrite(twice.data(), twice.size());
    if (twice != thrice)
        __builtin_trap();
    return 0;
}
