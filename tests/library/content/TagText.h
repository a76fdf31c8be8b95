// Reading and writing text tag files in memory, for the tag tests.
#pragma once

#include "content/streams/TBuffer.h"
#include "content/tagfiles/TextTagFile.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include <string>
#include <string_view>

namespace tagtest {

inline dapplex::TDBContainer readTags(std::string_view bytes)
{
    Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
    dapplex::TBuffer stream(&memory, false);
    dapplex::TDBContainer tags;
    dapplex::ReadTextTagFile(tags, stream, false);
    return tags;
}

inline std::string writeTags(const dapplex::TDBContainer& tags)
{
    Qor::DynamicBuffer memory;
    dapplex::TBuffer stream(&memory, false);
    dapplex::WriteTextTagFile(tags, stream);
    return memory.GetData() ? std::string(reinterpret_cast<const char*>(memory.GetData()), memory.GetSize()) : std::string();
}

// The tag names of a container, in list order, joined by blanks.
inline std::string namesOf(const dapplex::TDBContainer& tags)
{
    std::string names;
    for (unsigned i = 0; i < tags.Count(); ++i)
        names += (i ? " " : "") + std::string(tags.GetName(i).Text());
    return names;
}

inline std::string str(const Qor::PString& p)
{
    return p.Text() ? std::string(p.Text(), p.Length()) : std::string();
}

} // namespace tagtest
