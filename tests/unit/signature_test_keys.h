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

// A second P-256 test key, whose signatures (made by launcher-release sign,
// private half not kept) bind kSignedPayload to a version text: the message
// the update worker checks.
inline const std::string kReleaseKeyHex =
    "3059301306072a8648ce3d020106082a8648ce3d03010703420004b151c06ba5c19afc40342918c1904ccd"
    "45e324420207f612a9992d95e8d3fe04f64bdfd55332eb1a73abf24149c030de6608dbd7314e202df6867a"
    "c0c5b01c9d";
// kSignedPayload as version 1.0.9.0.
inline const std::string kReleaseSignatureHex =
    "2f026958dfddd450ce7c8fa0f3b2e204c63691c7eabd0db1f3a18b2a4996a0d84bbd3328c75cfa47c6d5c51e"
    "214deba078c976643886fd6c1352a5074cdc2c65";
// kSignedPayload as version 1.0.7.0 (an older release).
inline const std::string kOlderReleaseSignatureHex =
    "278946dabe7ebaa3b28f40d65acd444c7998df8926d2719db910e7d233905e2ca7297676990398df6cbcde30"
    "4cd99f6d1fa93f032bf471dc5d2659ebe9b190e4";
// kSignedPayload as version 1.0.9.1.
inline const std::string kOtherVersionSignatureHex =
    "58d3705d62c73e27367328af152e84d0484f874fc177b74ebb895dc81d073e75dd0a6044b9adda67d707a139"
    "5389fa0a9d6b451e26bd1ffc1ca27e1624991437";

}  // namespace testkeys
