// Reading and writing text tag files in memory, for the tag tests.
#pragma once

#include "content/TBuffer.h"
#include "content/TDBContainer.h"
#include "content/TextTagFile.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include <string>
#include <string_view>

namespace tagtest {

inline TDBContainer readTags(std::string_view bytes)
{
    Qor::DynamicBuffer memory(const_cast<char*>(bytes.data()), bytes.size(), true);
    TBuffer stream(&memory, false);
    TDBContainer tags;
    ReadTextTagFile(tags, stream, false);
    return tags;
}

inline std::string writeTags(const TDBContainer& tags)
{
    Qor::DynamicBuffer memory;
    TBuffer stream(&memory, false);
    WriteTextTagFile(tags, stream);
    return memory.GetData() ? std::string(reinterpret_cast<const char*>(memory.GetData()), memory.GetSize()) : std::string();
}

// The tag names of a container, in list order, joined by blanks.
inline std::string namesOf(const TDBContainer& tags)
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
