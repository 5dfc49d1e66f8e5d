#pragma once

// The CRX3 package of Chrome-family browsers: "Cr24", format version 3, the
// length of the header message, the header message, then the ZIP archive.
// The header holds one SHA-256-with-RSA key proof (the public key as DER
// subject-public-key info and the signature) and the signed header data,
// whose one field is the CRX id: the first 16 bytes of the SHA-256 digest
// of the public key. The signature covers "CRX3 SignedData\0", the signed
// header data's length (4 bytes, little-endian), that data and the archive.
//
// Used by the build-time packer and by the program, which reads the id of
// the package it carries. Depends on OpenSSL only.

#include <cstdint>
#include <string>
#include <string_view>

namespace folvyn::helper {

// The signed package of an archive; the key is a PEM private key. Throws
// std::runtime_error.
std::string crx3_package(std::string_view archive, std::string_view private_key_pem);

// A fresh RSA-2048 private key as PEM (PKCS #8). Throws std::runtime_error.
std::string new_rsa_key_pem();

// The extension id of a DER public key: the first 16 bytes of its SHA-256
// digest, each half-byte written as a letter from "a" (0) to "p" (15).
std::string extension_id_of_public_key(std::string_view public_key_der);

// The parts of a package's header; throws std::runtime_error for anything
// that is not a CRX3 package laid out as crx3_package writes it.
struct Crx3Parts {
    std::string public_key; // DER subject-public-key info
    std::string signature;
    std::string crx_id; // 16 bytes
    std::string signed_data; // the signed header data message
    std::string archive;
};
Crx3Parts read_crx3(std::string_view package);

} // namespace folvyn::helper
