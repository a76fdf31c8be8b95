// Binary tag files made by hand and read or written in memory, for the
// binary tag tests.
#pragma once

#include "content/streams/TBuffer.h"
#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/TDBBinaryFile.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bintest {

inline std::string u32(std::uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A record with a name stored with its NUL (L = length + 1).
inline std::string record(std::string_view name, unsigned char type, std::string_view payload)
{
    std::string r;
    r += char(name.size() + 1);
    r += name;
    r += '\0';
    r += char(type);
    r += payload;
    return u32(std::uint32_t(r.size())) + r;
}

inline std::string file(std::string_view body, std::uint32_t version = 1)
{
    return "MKB$" + u32(version) + u32(0) + u32(std::uint32_t(body.size())) + std::string(body);
}

// The root of the file read from `bytes`, holding the file.
inline dapplex::TDBContainer read(std::string_view bytes)
{
    Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
    dapplex::TBuffer stream(&memory, false);
    const dapplex::Ref<dapplex::TDBBinaryFile> f = dapplex::MakeRef<dapplex::TDBBinaryFile>();
    f->Read(stream);
    return dapplex::TDBContainer(f->GetRoot());
}

inline std::string write(const dapplex::TDBContainer& tags)
{
    Qor::DynamicBuffer memory;
    dapplex::TBuffer stream(&memory, false);
    if (!dapplex::WriteBinaryTagFile(tags, stream) || !memory.GetData())
        return {};
    return std::string(reinterpret_cast<const char*>(memory.GetData()), memory.GetSize());
}

inline std::string bytesOf(const dapplex::Ref<dapplex::MKBChunk>& chunk)
{
    const auto* p = static_cast<const char*>(chunk->GetDataPointer());
    return p ? std::string(p, chunk->GetDataSize()) : std::string();
}

} // namespace bintest
