/*
 * Turns integers into big-endian bytes in a growing heap buffer and reads them back from a
 * caller's byte range. Single-value pushes end in write(), which makes room, copies and counts one
 * element; single-value fetches end in read(), which takes a whole element or nothing. The stream
 * operators drop the success flag, so after a chain the caller compares pushed() or fetched() with
 * the number of fields. Fields carry no tag, so they must be fetched in the order and width in
 * which they were pushed.
 */
#include "serializer.h"

#include "scope_trace_nw.h"
#include "traceassert.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

namespace {

// Looks at the byte at the lowest address: it holds 42 on a little-endian host and 0 on a
// big-endian one.
bool hostIsLittleEndian()
{
    const int probe = 42;
    return *reinterpret_cast<const unsigned char*>(&probe) == 42;
}

void toWire32(uint32_t v, unsigned char* out)
{
    out[0] = (v >> 24) & 0xFF;
    out[1] = (v >> 16) & 0xFF;
    out[2] = (v >> 8) & 0xFF;
    out[3] = v & 0xFF;
}

uint32_t fromWire32(const unsigned char* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
}

} // namespace

uint64_t serializer_htonll(uint64_t value)
{
    if (!hostIsLittleEndian())
        return value;
    // Each half is swapped, then the halves change places: 0x0102030405060708 gives high
    // 0x04030201 and low 0x08070605, joined as 0x0807060504030201.
    const uint32_t high = htonl(uint32_t(value >> 32));
    const uint32_t low = htonl(uint32_t(value & 0xFFFFFFFFu));
    return (uint64_t(low) << 32) | high;
}

// Reversing the bytes twice restores the value, so one function serves both directions.
uint64_t serializer_ntohll(uint64_t value)
{
    return serializer_htonll(value);
}

// ---- Serializer ----------------------------------------------------------------------

Serializer::Serializer(size_t capacity)
{
    // Capacity 0 allocates nothing until the first write. A failed allocation here is not
    // reported, but the sizes stay zero and the first write tries again.
    if (capacity != 0)
        expand(capacity);
}

Serializer::~Serializer()
{
    std::free(m_buffer);
    m_buffer = nullptr;
    m_bufp = nullptr;
}

// The size is the total wanted, not the increase, and is rounded up to a multiple of 256: 257
// gives 512. The old block is freed only once the new one exists, so a failure leaves the written
// bytes intact.
bool Serializer::expand(size_t size)
{
    const size_t capacity = ((size + 255) / 256) * 256;
    TRACE_ASSERT(m_bufsize_actual >= m_bufsize);
    TRACE_ASSERT(capacity >= m_bufsize);
    TRACE_ASSERT(capacity >= m_bufsize_actual);
    auto* block = static_cast<unsigned char*>(std::malloc(capacity == 0 ? 1 : capacity));
    if (!block)
        return false;
    size_t offset = 0;
    if (m_buffer && m_bufsize != 0) {
        std::memcpy(block, m_buffer, m_bufsize);
        TRACE_ASSERT(m_bufp >= m_buffer && size_t(m_bufp - m_buffer) <= m_bufsize);
        offset = size_t(m_bufp - m_buffer);
    }
    std::free(m_buffer);
    m_buffer = block;
    // Keeps m_avail equal to m_bufsize_actual minus m_bufsize: with 250 of 256 bytes used, growing
    // to 512 lifts it from 6 to 262.
    m_avail += capacity - m_bufsize_actual;
    m_bufsize_actual = capacity;
    m_bufp = m_buffer + offset;
    return true;
}

bool Serializer::makeRoom(size_t width)
{
    // The comparison is strict, so an exact fit grows the buffer too: with 4 bytes left, a 4-byte
    // push first expands 256 to 512.
    if (m_avail > width)
        return true;
    return expand(m_bufsize_actual + width);
}

bool Serializer::write(const unsigned char* bytes, size_t width)
{
    if (!makeRoom(width))
        return false;
    TRACE_ASSERT(m_avail >= width);
    std::memcpy(m_bufp, bytes, width);
    m_bufp += width;
    m_bufsize += width;
    m_avail -= width;
    ++m_pushed;
    return true;
}

bool Serializer::push(const uint32_t& value)
{
    unsigned char b[4];
    toWire32(value, b);
    return write(b, 4);
}

bool Serializer::push(const int32_t& value)
{
    // The conversion is modulo 2^32, so -1 travels as FF FF FF FF and fetch(int32_t&) turns it
    // back.
    const uint32_t v = uint32_t(value);
    return push(v);
}

bool Serializer::push(const scope_nw_req_kind_t& value)
{
    const uint32_t v = uint32_t(value);
    return push(v);
}

bool Serializer::push(const uint16_t& value)
{
    const unsigned char b[2] = {static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value & 0xFF)};
    return write(b, 2);
}

bool Serializer::push(const uint8_t& value)
{
    return write(&value, 1);
}

bool Serializer::push_trailer()
{
    const uint32_t trailer = SERIALIZER_TRAILER;
    return push(trailer);
}

int Serializer::push_vector(uint32_t n, const uint16_t* values)
{
    if (!push(n))
        return -1;
    for (uint32_t i = 0; i < n; ++i) {
        // A failure here leaves the count n and the first i values in the buffer, so the message
        // is then incomplete.
        if (!push(values[i]))
            return int(i);
    }
    return int(n);
}

Serializer& Serializer::operator<<(const uint32_t& value) { push(value); return *this; }
Serializer& Serializer::operator<<(const int32_t& value) { push(value); return *this; }
Serializer& Serializer::operator<<(const scope_nw_req_kind_t& value) { push(value); return *this; }
Serializer& Serializer::operator<<(const uint16_t& value) { push(value); return *this; }
Serializer& Serializer::operator<<(const uint8_t& value) { push(value); return *this; }

ssize_t Serializer::copy(char*& out) const
{
    if (!m_buffer || m_bufsize == 0)
        return -1;
    // The extra byte lets the copy be read as a C string; it is not part of the returned length.
    out = static_cast<char*>(std::malloc(m_bufsize + 1));
    if (!out)
        return -1;
    std::memcpy(out, m_buffer, m_bufsize);
    out[m_bufsize] = 0;
    return ssize_t(m_bufsize);
}

// ---- Deserializer --------------------------------------------------------------------

Deserializer::Deserializer(const char* bytes, size_t length)
    : m_pos(reinterpret_cast<const unsigned char*>(bytes))
    , m_rem(length)
{
}

// A short read changes neither the position nor the target. With 3 bytes left a 32-bit fetch
// fails, yet a following 16-bit fetch still succeeds. The bytes are not owned and must outlive
// this object.
bool Deserializer::read(unsigned char* bytes, size_t width)
{
    if (m_rem < width)
        return false;
    std::memcpy(bytes, m_pos, width);
    m_pos += width;
    m_rem -= width;
    ++m_fetched;
    return true;
}

bool Deserializer::fetch(uint32_t& value)
{
    unsigned char b[4];
    if (!read(b, 4))
        return false;
    value = fromWire32(b);
    return true;
}

bool Deserializer::fetch(int32_t& value)
{
    uint32_t v = 0;
    if (!fetch(v))
        return false;
    value = int32_t(v);
    return true;
}

bool Deserializer::fetch(scope_nw_req_kind_t& value)
{
    uint32_t v = 0;
    if (!fetch(v))
        return false;
    value = scope_nw_req_kind_t(v);
    return true;
}

bool Deserializer::fetch(uint16_t& value)
{
    unsigned char b[2];
    if (!read(b, 2))
        return false;
    value = uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool Deserializer::fetch(uint8_t& value)
{
    return read(&value, 1);
}

// Consumes the four bytes even when they do not match, and counts them as one fetched element.
bool Deserializer::check_trailer()
{
    uint32_t v = 0;
    return fetch(v) && v == SERIALIZER_TRAILER;
}

bool Deserializer::fetch_vector(uint32_t& n, uint16_t*& values)
{
    values = nullptr;
    if (!fetch(n))
        return false;
    // Checked before allocating, so a count larger than the message cannot request memory. The
    // product is 64-bit: in 32 bits, a count of 0x80000001 would wrap to 2 bytes and pass.
    if (uint64_t(n) * 2 > m_rem)
        return false;
    // An empty vector still gets a block, so a null pointer means failure only.
    auto* array = static_cast<uint16_t*>(std::calloc(n == 0 ? 1 : n, sizeof(uint16_t)));
    if (!array)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (!fetch(array[i])) {
            std::free(array);
            return false;
        }
    }
    values = array;
    return true;
}

Deserializer& Deserializer::operator>>(uint32_t& value) { fetch(value); return *this; }
Deserializer& Deserializer::operator>>(int32_t& value) { fetch(value); return *this; }
Deserializer& Deserializer::operator>>(scope_nw_req_kind_t& value) { fetch(value); return *this; }
Deserializer& Deserializer::operator>>(uint16_t& value) { fetch(value); return *this; }
Deserializer& Deserializer::operator>>(uint8_t& value) { fetch(value); return *this; }
