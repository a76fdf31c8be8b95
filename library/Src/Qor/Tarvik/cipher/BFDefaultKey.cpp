// The built-in cipher's default key. Its value is not written here: it is the
// build setting DAPPLEX_CIPHER_DEFAULT_KEY (128 hexadecimal digits), handed in
// as a definition so that an installation may choose its own. The library
// does not build without it.
#include "Qor/Tarvik/cipher/BFEncrypt.h"

#ifndef DAPPLEX_CIPHER_DEFAULT_KEY
#error "DAPPLEX_CIPHER_DEFAULT_KEY must be defined by the build"
#endif

namespace Qor {

namespace {

constexpr const char KeyText[] = DAPPLEX_CIPHER_DEFAULT_KEY;
static_assert(sizeof KeyText == 2 * BFEncrypt::DefaultKeyLength + 1,
              "DAPPLEX_CIPHER_DEFAULT_KEY must hold 128 hexadecimal digits");

constexpr int Digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

struct KeyBytes {
    unsigned char bytes[BFEncrypt::DefaultKeyLength];
};

constexpr KeyBytes Parse()
{
    KeyBytes key{};
    for (unsigned i = 0; i < BFEncrypt::DefaultKeyLength; ++i) {
        const int high = Digit(KeyText[2 * i]), low = Digit(KeyText[2 * i + 1]);
        if (high < 0 || low < 0)
            throw "DAPPLEX_CIPHER_DEFAULT_KEY holds a character that is not a hexadecimal digit";
        key.bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return key;
}

constexpr KeyBytes Key = Parse();

} // namespace

const unsigned char* BFEncrypt::DefaultKey()
{
    return Key.bytes;
}

} // namespace Qor
