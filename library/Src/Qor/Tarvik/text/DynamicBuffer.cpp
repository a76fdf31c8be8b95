// The growable byte stream. Every size sum is checked before it is used, so
// a huge count makes a write fail instead of wrapping around.
#include "Qor/Tarvik/text/DynamicBuffer.h"

#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/TextValue.h"
#include "host/Text.h"

#include <cstring>
#include <limits>

namespace Qor {

namespace {
// Half the range of size_t is the ceiling for any buffer length, so that sums such as position + n
// and the rounding up in AddLength are checked against it before they are computed.
constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max() / 2;
}

// A zero step would divide by zero in AddLength, so it becomes the default. A failed allocation
// leaves an empty owned buffer with length 0.
DynamicBuffer::DynamicBuffer(std::size_t n, std::size_t step) : increment(step ? step : kDefaultIncrement)
{
    if (n) {
        data = static_cast<unsigned char*>(Alloc::New(n));
        length = data ? n : 0;
    }
}

DynamicBuffer::DynamicBuffer(void* source, std::size_t n, bool wrap)
{
    SetData(source, n, wrap);
}

// The members take their defaults first, so the Clean in operator= frees nothing.
DynamicBuffer::DynamicBuffer(const DynamicBuffer& other) : DynamicPtr()
{
    *this = other;
}

// A read-only source is shared, not copied. An owned source has its whole memory copied, up to
// length and not only size. If that copy fails, length stays 0 and the clamps below pull size and
// position to 0.
DynamicBuffer& DynamicBuffer::operator=(const DynamicBuffer& other)
{
    if (this == &other)
        return *this;
    Clean();
    increment = other.increment;
    readOnly = other.readOnly;
    if (readOnly) {
        data = other.data;
        length = other.length;
    } else {
        Own(other.data, other.length);
    }
    size = other.size <= length ? other.size : length;
    position = other.position <= length ? other.position : length;
    return *this;
}

DynamicBuffer::~DynamicBuffer()
{
    Clean();
}

// Expects Clean to have run: on failure, data is null and length stays 0.
void DynamicBuffer::Own(const void* source, std::size_t n)
{
    if (!source || n == 0)
        return;
    data = static_cast<unsigned char*>(Alloc::New(n));
    if (!data)
        return;
    std::memcpy(data, source, n);
    length = n;
}

void DynamicBuffer::Clean()
{
    if (!readOnly)
        Alloc::Delete(data);
    data = nullptr;
    position = length = size = 0;
}

// Clean runs while the old read-only flag still holds, so wrapped memory is not freed. Afterwards
// the buffer owns its memory.
void DynamicBuffer::ReInit(std::size_t n, std::size_t step)
{
    Clean();
    readOnly = false;
    increment = step ? step : kDefaultIncrement;
    if (n) {
        data = static_cast<unsigned char*>(Alloc::New(n));
        length = data ? n : 0;
    }
}

void DynamicBuffer::SetData(void* source, std::size_t n, bool wrap)
{
    Clean();
    readOnly = wrap;
    increment = kDefaultIncrement;
    if (!source || n == 0)
        return;
    if (wrap) {
        data = static_cast<unsigned char*>(source);
        length = n;
    } else {
        Own(source, n);
    }
    // Every wrapped or copied byte counts as valid data. A failed copy gives size 0.
    size = length;
}

bool DynamicBuffer::Seek(std::size_t pos) const
{
    position = pos <= length ? pos : length;
    return pos <= length;
}

bool DynamicBuffer::SetSize(std::size_t n)
{
    size = n <= length ? n : length;
    return n <= length;
}

void DynamicBuffer::AddLength(std::size_t n)
{
    // position <= length holds, so length - position cannot wrap.
    if (readOnly || n <= length - position)
        return;
    if (n > kMaxSize - position || increment > kMaxSize)
        return;
    const std::size_t wanted = position + n;
    // Rounds position + n up to a multiple of the step. For example, position 100, n 1000 and step
    // 512 give wanted 1100 and grown 3 * 512 = 1536.
    const std::size_t grown = (wanted / increment + (wanted % increment ? 1 : 0)) * increment;
    // Rounding up can pass the ceiling even when wanted is below it.
    if (grown < wanted || grown > kMaxSize)
        return;
    auto* fresh = static_cast<unsigned char*>(Alloc::New(grown));
    if (!fresh)
        return; // the old memory stays
    if (length)
        std::memcpy(fresh, data, length);
    Alloc::Delete(data);
    data = fresh;
    length = grown;
}

std::size_t DynamicBuffer::Write(const void* source, std::size_t count, std::size_t itemSize)
{
    if (!source || count == 0 || itemSize == 0 || readOnly)
        return 0;
    if (count > kMaxSize / itemSize)
        return 0;
    const std::size_t n = count * itemSize;
    AddLength(n);
    // AddLength fails silently, so the room is checked again here. On failure nothing is moved and
    // the position stays.
    if (!data || n > length - position)
        return 0;
    std::memcpy(data + position, source, n);
    position += n;
    // Writing inside the valid data leaves size alone. Writing past its end extends it.
    if (position > size)
        size = position;
    return count;
}

std::size_t DynamicBuffer::Read(void* out, std::size_t count, std::size_t itemSize) const
{
    // Reads stop at size, the valid bytes, not at length.
    if (!out || count == 0 || itemSize == 0 || position >= size)
        return 0;
    // Only whole items count. With 10 bytes left and itemSize 4, two items (8 bytes) are read and
    // the last 2 bytes stay unread.
    const std::size_t available = (size - position) / itemSize;
    const std::size_t k = available < count ? available : count;
    if (k == 0)
        return 0;
    std::memcpy(out, data + position, k * itemSize);
    position += k * itemSize;
    return k;
}

bool DynamicBuffer::Write(bool v)
{
    // A bool takes 4 bytes: 0 or 1, then three zero bytes.
    const unsigned char bytes[4] = {static_cast<unsigned char>(v ? 1 : 0), 0, 0, 0};
    return WriteBytes(bytes, 4);
}

bool DynamicBuffer::Read(bool& v) const
{
    v = false;
    unsigned char bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    v = bytes[0] != 0;
    return true;
}

bool DynamicBuffer::Write(const TextValue& text)
{
    const std::uint32_t n = text.Length();
    if (!Write32(n))
        return false;
    // The count goes first, then the bytes without a terminator.
    return n == 0 || Write(static_cast<const char*>(text), n, 1) == n;
}

bool DynamicBuffer::Write(const PString& text)
{
    const std::uint32_t n = text.Length();
    if (!Write32(n))
        return false;
    return n == 0 || Write(text.Text(), n, 1) == n;
}

bool DynamicBuffer::ReadStoredText(const char*& bytes, std::uint32_t& n) const
{
    if (!Read32(n))
        return false;
    // After a successful Read32, position <= size, so the subtraction cannot wrap.
    if (n > size - position)
        return false;
    // Points into the buffer's own memory, with no copy. The caller copies the bytes before the
    // buffer changes.
    bytes = reinterpret_cast<const char*>(data + position);
    position += n;
    return true;
}

bool DynamicBuffer::Read(TextValue& text) const
{
    const char* bytes = nullptr;
    std::uint32_t n = 0;
    if (!ReadStoredText(bytes, n))
        return false;
    // The text is cut at the first NUL inside the n stored bytes.
    text = TextValue(n ? bytes : "", n ? std::uint32_t(host::boundedLength(bytes, n)) : 0);
    return true;
}

bool DynamicBuffer::Read(PString& text) const
{
    const char* bytes = nullptr;
    std::uint32_t n = 0;
    if (!ReadStoredText(bytes, n))
        return false;
    text = PString(n ? bytes : "", n ? unsigned(host::boundedLength(bytes, n)) : 0);
    return true;
}

} // namespace Qor
