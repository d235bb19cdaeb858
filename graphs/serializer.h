#pragma once
// Packs the fields of a trace message into a flat byte string, most significant byte first,
// and reads them back. One object serves one message; both count the elements that passed.
// Every data message ends with the 32-bit trailer SERIALIZER_TRAILER.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

enum scope_nw_req_kind_t : uint32_t;

#define SERIALIZER_TRAILER 0xDEADBEEFu

uint64_t serializer_htonll(uint64_t value);
uint64_t serializer_ntohll(uint64_t value);

class Serializer {
public:
    explicit Serializer(size_t capacity);
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    bool push(const uint32_t& value);
    bool push(const int32_t& value);
    bool push(const scope_nw_req_kind_t& value);
    bool push(const uint16_t& value);
    bool push(const uint8_t& value);
    bool push_trailer();
    // Pushes n as an unsigned 32-bit count, then the n values. n when all went in, -1 when
    // the count did not, fewer than n when a value did not.
    int push_vector(uint32_t n, const uint16_t* values);

    Serializer& operator<<(const uint32_t& value);
    Serializer& operator<<(const int32_t& value);
    Serializer& operator<<(const scope_nw_req_kind_t& value);
    Serializer& operator<<(const uint16_t& value);
    Serializer& operator<<(const uint8_t& value);

    unsigned pushed() const { return m_pushed; }
    // Hands a malloc'ed copy of the written bytes (plus one zero byte) to the caller; the
    // number of bytes written, or -1 when nothing was written or memory ran out.
    ssize_t copy(char*& out) const;
    bool expand(size_t size);

    size_t size() const { return m_bufsize; }
    size_t capacity() const { return m_bufsize_actual; }
    size_t available() const { return m_avail; }
    const unsigned char* data() const { return m_buffer; }

private:
    bool makeRoom(size_t width);
    bool write(const unsigned char* bytes, size_t width);

    unsigned char* m_buffer = nullptr;
    unsigned char* m_bufp = nullptr;
    size_t m_bufsize = 0;
    size_t m_bufsize_actual = 0;
    size_t m_avail = 0;
    unsigned m_pushed = 0;
};

class Deserializer {
public:
    Deserializer(const char* bytes, size_t length);
    Deserializer(const Deserializer&) = delete;
    Deserializer& operator=(const Deserializer&) = delete;

    bool fetch(uint32_t& value);
    bool fetch(int32_t& value);
    bool fetch(scope_nw_req_kind_t& value);
    bool fetch(uint16_t& value);
    bool fetch(uint8_t& value);
    bool check_trailer();
    // Fetches a count and that many 16-bit values into a malloc'ed array (the caller frees
    // it). After a failure the array pointer is null.
    bool fetch_vector(uint32_t& n, uint16_t*& values);

    Deserializer& operator>>(uint32_t& value);
    Deserializer& operator>>(int32_t& value);
    Deserializer& operator>>(scope_nw_req_kind_t& value);
    Deserializer& operator>>(uint16_t& value);
    Deserializer& operator>>(uint8_t& value);

    unsigned fetched() const { return m_fetched; }
    size_t remaining() const { return m_rem; }

private:
    bool read(unsigned char* bytes, size_t width);

    const unsigned char* m_pos;
    size_t m_rem;
    unsigned m_fetched = 0;
};
