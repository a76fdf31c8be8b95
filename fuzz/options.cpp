// Option files and option texts come from users and from other programs'
// installers: any bytes must parse without fault, and the list must keep
// its invariants (names present and in lower case, the count true, every
// item walk ending).
#include "Qor/Tarvik/settings/Options.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Qor::Options options;
    options.ProcessFileBytes(data, size);
    unsigned counted = 0;
    for (const Qor::Options::Entry* e = options.First(); e; e = e->Next()) {
        ++counted;
        if (e->name.Length() == 0)
            __builtin_trap();
        for (unsigned i = 0; i < e->name.Length(); ++i)
            if (e->name[int(i)] >= 'A' && e->name[int(i)] <= 'Z')
                __builtin_trap();
    }
    if (counted != options.Count())
        __builtin_trap();

    for (const Qor::Options::Entry* e = options.First(); e; e = e->Next()) {
        const Qor::String name(e->name);
        bool flag;
        int number;
        float real;
        Qor::Range<int> range;
        options.Get(name, flag, false);
        options.Get(name, number, 0);
        options.Get(name, real, 0.0f);
        options.Get(name, range);
        options.SetSeperators(name, ",:;");
        Qor::String item;
        unsigned items = 0;
        while (options.GetNext(name, item))
            if (++items > e->value.Length())
                __builtin_trap();
    }
    return 0;
}
