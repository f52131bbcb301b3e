/*
 * Turns the headers, key descriptions, file status and field lists of the file server protocol
 * into big-endian bytes and back, and packs and unpacks runs of equal bytes in bodies. Nothing
 * here touches a socket or keeps state: each function works on buffers its caller supplies. The
 * structure encoders check no room, so the caller must provide it; key_desc_bytes and
 * field_list_bytes compute it for the two forms of variable size. The decoders of those two forms
 * and rle_expand take a size and answer -1 rather than go past it, while the fixed-size decoders
 * expect a full buffer.
 */
#include "data/access/remote_wire.h"

#include <cstring>

namespace quo::wire {

// Signed members go out as their 16-bit two's complement pattern: a run-length encoded body of 20
// bytes has length -20, travels as 0xFFEC, and get_s16 in decode_request_header gives -20 again.
void encode_request_header(const request_header& h, uint8_t* out)
{
    put_u16(out, uint16_t(h.op));
    put_u16(out + 2, uint16_t(h.handle));
    put_u16(out + 4, h.flags);
    put_u16(out + 6, uint16_t(h.keyno));
    put_u16(out + 8, uint16_t(h.length));
}

request_header decode_request_header(const uint8_t* in)
{
    return {get_s16(in), get_s16(in + 2), get_u16(in + 4), get_s16(in + 6), get_s16(in + 8)};
}

void encode_reply_header(const reply_header& h, uint8_t* out)
{
    put_u16(out, uint16_t(h.result));
    put_u16(out + 2, uint16_t(h.error));
    put_u16(out + 4, uint16_t(h.length));
}

reply_header decode_reply_header(const uint8_t* in) { return {get_s16(in), get_s16(in + 2), get_s16(in + 4)}; }

int rle_compress(const uint8_t* in, int n, uint8_t* out)
{
    if (n <= rle_threshold)
        return -1;
    int o = 0;
    for (int i = 0; i < n;) {
        int run = 1;
        // The count must fit one byte, so 300 equal bytes become two runs, 255 and 45.
        while (i + run < n && run < 255 && in[i + run] == in[i])
            ++run;
        // A run costs three bytes, so it pays only from four up. Shorter ones go byte by byte,
        // each 0x80 among them costing two; four 0x80 bytes are a run like any other, 80 04 80.
        int need = run >= 4 ? 3 : in[i] == rle_mark ? 2 : 1;
        // Tested before anything is stored, so at most n - 1 bytes of out are written.
        if (o + need >= n)
            return -1;  // not shorter: the body goes as it is
        if (run >= 4) {
            out[o++] = rle_mark;
            out[o++] = uint8_t(run);
            out[o++] = in[i];
            i += run;
        } else if (in[i] == rle_mark) {
            out[o++] = rle_mark;
            out[o++] = 0;
            ++i;
        } else {
            out[o++] = in[i++];
        }
    }
    return o;
}

int rle_expand(const uint8_t* in, int n, uint8_t* out, int capacity)
{
    int o = 0;
    for (int i = 0; i < n;) {
        if (in[i] != rle_mark) {
            if (o >= capacity)
                return -1;
            out[o++] = in[i++];
            continue;
        }
        if (i + 1 >= n)
            return -1;  // a marker without its count
        int count = in[i + 1];
        if (count == 0) {
            if (o >= capacity)
                return -1;
            out[o++] = rle_mark;
            i += 2;
            continue;
        }
        // Both limits are tested before the copy. Bytes expanded earlier stay in out after a -1,
        // so out means something only when the result is not negative.
        if (i + 2 >= n || o + count > capacity)
            return -1;  // a run without its byte, or past the room
        std::memset(out + o, in[i + 2], size_t(count));
        o += count;
        i += 3;
    }
    return o;
}

// Must follow the layout encode_key_descs writes, since it sizes that buffer: one key of 2 parts
// takes 4 + 12 = 16 bytes.
int key_desc_bytes(const key_desc* keys, int count)
{
    int n = 0;
    for (int k = 0; k < count; ++k)
        n += 4 + 6 * keys[k].nparts;
    return n;
}

int encode_key_descs(const key_desc* keys, int count, uint8_t* out)
{
    uint8_t* p = out;
    for (int k = 0; k < count; ++k) {
        put_u16(p, uint16_t(keys[k].flags));
        put_u16(p + 2, uint16_t(keys[k].nparts));
        p += 4;
        for (int i = 0; i < keys[k].nparts; ++i) {
            put_u16(p, uint16_t(keys[k].parts[i].start));
            put_u16(p + 2, uint16_t(keys[k].parts[i].length));
            put_u16(p + 4, uint16_t(keys[k].parts[i].type));
            p += 6;
        }
    }
    return int(p - out);
}

// The part count comes first because it bounds the walk over parts. A part with start 6 and length
// 4 ends at 10, so it fits a record of 10 bytes but not one of 9.
bool key_desc_fits(const key_desc& key, int reclen)
{
    if (key.nparts < 1 || key.nparts > max_key_parts)
        return false;
    for (int i = 0; i < key.nparts; ++i) {
        const key_part& part = key.parts[i];
        if (part.start < 0 || part.length <= 0 || part.start + part.length > reclen)
            return false;
    }
    return true;
}

int decode_key_desc(const uint8_t* in, int size, int reclen, key_desc& out)
{
    if (size < 4)
        return -1;
    out = key_desc{};
    out.flags = get_s16(in);
    int nparts = get_s16(in + 2);
    // The count limit keeps the loop inside out.parts and the exact size keeps it inside in. A
    // count of 0xFFFF reads as -1 and is refused.
    if (nparts < 1 || nparts > max_key_parts || size != 4 + 6 * nparts)
        return -1;
    out.nparts = int16_t(nparts);
    for (int i = 0; i < nparts; ++i) {
        const uint8_t* p = in + 4 + 6 * i;
        out.parts[i] = {get_s16(p), get_s16(p + 2), get_s16(p + 4)};
    }
    // out is already filled when a part turns out to lie outside the record, so it may be used
    // only after a 0.
    return key_desc_fits(out, reclen) ? 0 : -1;
}

void encode_file_status(const file_status& s, uint8_t* out)
{
    for (int i = 0; i < 3; ++i)
        put_u16(out + 2 * i, s.words[i]);
    put_u32(out + 6, s.longs[0]);
    put_u32(out + 10, s.longs[1]);
    // Zeroing first pads a short text. A text of 14 characters fills the field without a NUL,
    // which is why decode_file_status sets text[14] itself.
    std::memset(out + 14, 0, 14);
    std::memcpy(out + 14, s.text, strnlen(s.text, 14));
}

void decode_file_status(const uint8_t* in, file_status& out)
{
    for (int i = 0; i < 3; ++i)
        out.words[i] = get_u16(in + 2 * i);
    out.longs[0] = get_u32(in + 6);
    out.longs[1] = get_u32(in + 10);
    std::memcpy(out.text, in + 14, 14);
    out.text[14] = 0;
}

void encode_file_info(const am_info_rec& info, uint8_t* out)
{
    put_u16(out, uint16_t(info.keys));
    put_u16(out + 2, uint16_t(info.reclen));
    put_u16(out + 4, uint16_t(info.zero));
    put_u32(out + 6, uint32_t(info.count));
}

void decode_file_info(const uint8_t* in, am_info_rec& out)
{
    out.keys = get_s16(in);
    out.reclen = get_s16(in + 2);
    out.zero = get_s16(in + 4);
    out.count = int32_t(get_u32(in + 6));
}

int field_list_bytes(const std::vector<field_pair>& pairs)
{
    return pairs.empty() ? 2 : 2 + 4 * int(pairs.size()) + 4;
}

int encode_field_list(const std::vector<field_pair>& pairs, uint8_t* out)
{
    // The count is in bytes and leaves out itself and the closing pair: two pairs give count 8 in
    // a list of 14 bytes.
    put_u16(out, uint16_t(4 * pairs.size()));
    if (pairs.empty())
        return 2;
    uint8_t* p = out + 2;
    for (const field_pair& f : pairs) {
        put_u16(p, f.offset);
        put_u16(p + 2, f.length);
        p += 4;
    }
    put_u32(p, 0);
    return int(p + 4 - out);
}

int decode_field_list(const uint8_t* in, int size, std::vector<field_pair>& pairs)
{
    pairs.clear();
    if (size < 2)
        return -1;
    int count = get_u16(in);
    if (count == 0)
        return 2;
    // The size test must precede get_u32, so that the closing pair is read only when it lies
    // inside the body. One pair has count 4 and needs 10 bytes; anything after them is left to the
    // caller, who finds it at the returned offset.
    if (count % 4 || size < 2 + count + 4 || get_u32(in + 2 + count) != 0)
        return -1;
    for (int i = 0; i < count; i += 4)
        pairs.push_back({get_u16(in + 2 + i), get_u16(in + 4 + i)});
    return 2 + count + 4;
}

}  // namespace quo::wire
