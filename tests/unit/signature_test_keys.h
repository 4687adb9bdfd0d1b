// A P-256 test key and one signature made with its private half (which is
// not kept): the signature of kSignedPayload, as r || s.
#pragma once

#include <string>

namespace testkeys {

inline const std::string kPublicKeyHex =
    "3059301306072a8648ce3d020106082a8648ce3d03010703420004f1cd57a120bdd64ce85385ad315b17c2"
    "39bc814c4c66c37efddcd1ed6bc1d783fc144610b080e12bb27cc6a088e60c4ec3f3e3de53e03f61750764"
    "6351c41699";
inline const std::string kSignedPayload = "signed new build of the launcher\n";
inline const std::string kSignatureHex =
    "345205ba8f9dc790c86c1e775ae846ebc1712ec1422b97d705f9c95747dea4635fd06057b9e506e1d906dd98"
    "a3f8d409e7bbd600eb783976ad820e3b7be04ab8";

}  // namespace testkeys
