/*
 * Writes and takes apart CRX3 packages, using OpenSSL for keys, hashes and signatures.
 * crx3_package derives the id from the public key, signs that id together with the archive, and
 * puts key, signature and id into a protocol-buffer header ahead of the archive. read_crx3 walks
 * the same layout back into its parts and checks structure, not the signature. Every failure
 * leaves through fail as a runtime_error.
 */
#include "helper/packer/crx3.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace folvyn::helper {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

void append_varint(std::string& out, std::uint64_t value)
{
    // Seven bits go out at a time, lowest first, with the top bit set while more follow: 300
    // becomes AC 02.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// A length-delimited protocol-buffer field.
void append_bytes_field(std::string& out, std::uint32_t field, std::string_view bytes)
{
    // The tag holds the field number above three bits of wire type, 2 meaning length-delimited.
    // Field 10000 gives 80002, written as 82 F1 04.
    append_varint(out, (std::uint64_t(field) << 3) | 2);
    append_varint(out, bytes.size());
    out.append(bytes);
}

void append_u32(std::string& out, std::uint32_t value)
{
    // Lowest byte first whatever the machine's own order, so 3 is written 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at)
{
    // Callers make sure that four bytes exist at this offset. The cast to unsigned char keeps
    // bytes from 0x80 up from being sign-extended.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint64_t read_varint(std::string_view bytes, std::size_t& at)
{
    std::uint64_t value = 0;
    // Ten bytes at most, with shifts 0 to 63; a number that still continues after them is refused.
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size())
            fail("the package header is cut off");
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    fail("the package header holds an overlong number");
}

// The length-delimited fields of a message, in order.
template <class Visit>
void each_field(std::string_view message, Visit visit)
{
    std::size_t at = 0;
    while (at < message.size()) {
        const std::uint64_t tag = read_varint(message, at);
        // Only length-delimited fields can be stepped over here, so any other wire type ends the
        // reading.
        if ((tag & 7) != 2)
            fail("the package header holds a field of an unexpected kind");
        const std::uint64_t size = read_varint(message, at);
        // Compared with what is left instead of adding size to at, which could overflow for a huge
        // size; at never exceeds the message, so the subtraction cannot wrap.
        if (size > message.size() - at)
            fail("the package header is cut off");
        visit(static_cast<std::uint32_t>(tag >> 3), message.substr(at, size));
        at += size;
    }
}

std::string sha256(std::string_view bytes)
{
    std::array<unsigned char, 32> digest{};
    unsigned size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        fail("SHA-256 failed");
    // The 32 raw bytes, not hex digits; callers cut the id from them directly.
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

std::string signed_prefix(std::string_view signed_data)
{
    // The 15 characters and the zero byte added next form the 16-byte marker the format puts
    // before signed content. The length that follows fixes where the signed data ends and the
    // archive begins.
    std::string prefix("CRX3 SignedData", 15);
    prefix.push_back('\0');
    append_u32(prefix, static_cast<std::uint32_t>(signed_data.size()));
    prefix.append(signed_data);
    return prefix;
}

} // namespace

std::string new_rsa_key_pem()
{
    Key key(EVP_RSA_gen(2048), EVP_PKEY_free);
    Bio out(BIO_new(BIO_s_mem()), BIO_free);
    // The null cipher writes the PEM without a passphrase, so crx3_package can load it without
    // asking for one.
    if (!key || !out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("cannot make an RSA key");
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied before out is freed on return.
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string extension_id_of_public_key(std::string_view public_key_der)
{
    const std::string digest = sha256(public_key_der);
    std::string id;
    // The first 16 digest bytes give two letters each, high half first: 0x3f becomes "dp".
    // crx3_package stores the same 16 bytes as the id in the package.
    for (std::size_t i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        id.push_back(static_cast<char>('a' + (byte >> 4)));
        id.push_back(static_cast<char>('a' + (byte & 15)));
    }
    return id;
}

std::string crx3_package(std::string_view archive, std::string_view private_key_pem)
{
    // The BIO reads the caller's buffer without copying it, so the PEM text has to stay alive
    // until the key is parsed.
    Bio in(BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size())), BIO_free);
    Key key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        fail("the packing key is not an RSA private key in PEM form");

    unsigned char* der = nullptr;
    // With a null pointer passed in, OpenSSL allocates the DER buffer itself, which is why it is
    // freed once copied.
    const int der_size = i2d_PUBKEY(key.get(), &der);
    if (der_size <= 0)
        fail("cannot write the public key");
    const std::string public_key(reinterpret_cast<const char*>(der), static_cast<std::size_t>(der_size));
    OPENSSL_free(der);

    std::string signed_data;
    append_bytes_field(signed_data, 1, sha256(public_key).substr(0, 16));

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The signature covers marker, length and signed data first and the archive after them; a
    // verifier has to hash the same bytes in this order.
    const std::string prefix = signed_prefix(signed_data);
    std::size_t signature_size = 0;
    // The last call here has no output buffer and only asks how much room a signature needs; the
    // second EVP_DigestSignFinal makes it and sets the true length, to which the string is then
    // cut.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSignUpdate(context.get(), prefix.data(), prefix.size()) != 1
        || EVP_DigestSignUpdate(context.get(), archive.data(), archive.size()) != 1
        || EVP_DigestSignFinal(context.get(), nullptr, &signature_size) != 1)
        fail("cannot sign the package");
    std::string signature(signature_size, '\0');
    if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &signature_size) != 1)
        fail("cannot sign the package");
    signature.resize(signature_size);

    std::string proof;
    append_bytes_field(proof, 1, public_key);
    append_bytes_field(proof, 2, signature);
    std::string header;
    append_bytes_field(header, 2, proof);
    // The bytes are stored exactly as signed; encoding them anew could differ and break the
    // signature.
    append_bytes_field(header, 10000, signed_data);

    // The fixed part is 12 bytes: the magic at 0, the version at 4 and the header's size at 8. The
    // header starts at 12 and the archive follows it directly.
    std::string package = "Cr24";
    append_u32(package, 3);
    append_u32(package, static_cast<std::uint32_t>(header.size()));
    package += header;
    package.append(archive);
    return package;
}

Crx3Parts read_crx3(std::string_view package)
{
    // The length is tested first, so the reads at offsets 4 and 8 stay inside the package and the
    // subtraction below cannot wrap.
    if (package.size() < 12 || package.substr(0, 4) != "Cr24" || read_u32(package, 4) != 3)
        fail("not a CRX3 package");
    const std::uint32_t header_size = read_u32(package, 8);
    if (header_size > package.size() - 12)
        fail("the package header is cut off");
    Crx3Parts parts;
    // Length-delimited fields with other numbers are skipped. If a field appears more than once,
    // the last one is kept.
    each_field(package.substr(12, header_size), [&](std::uint32_t field, std::string_view value) {
        if (field == 2) {
            each_field(value, [&](std::uint32_t inner, std::string_view bytes) {
                (inner == 1 ? parts.public_key : parts.signature) = std::string(bytes);
            });
        } else if (field == 10000) {
            parts.signed_data = std::string(value);
            each_field(value, [&](std::uint32_t inner, std::string_view bytes) {
                if (inner == 1)
                    parts.crx_id = std::string(bytes);
            });
        }
    });
    // Missing fields leave their strings empty, so this one test catches both absent and empty
    // values; the id must have the 16 bytes crx3_package writes.
    if (parts.public_key.empty() || parts.signature.empty() || parts.crx_id.size() != 16)
        fail("the package header lacks its key proof or id");
    // Everything behind the header is the archive, which may be empty and is not examined.
    parts.archive = std::string(package.substr(12 + header_size));
    return parts;
}

} // namespace folvyn::helper
