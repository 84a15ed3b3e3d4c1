// ads_connection.cpp - TAdsConnection: the local server's connection.
#include "ads_connection.h"

#include "ansi_text.h"
#include "engine_failure.h"
#include "exceptions.h"

TAdsConnection::~TAdsConnection() {
  try {
    Disconnect();
  } catch (const Exception&) {
    // A destructor cannot report; the engine drops the handle with the process anyway.
  }
}

void TAdsConnection::SetConnectPath(const std::string& path) {
  if (IsConnected()) {
    throw EDatabaseError(
        "The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE");
  }
  connectPath_ = path;
}

void TAdsConnection::SetIsConnected(bool connected) {
  if (connected) {
    Connect();
  } else {
    Disconnect();
  }
}

void TAdsConnection::Connect() {
  if (IsConnected()) return;
  const ansi_text::Encoded path = ansi_text::FromUtf8(connectPath_, false);
  if (path.unstorable) {
    throw EDatabaseError("Der Verbindungspfad enthält das Zeichen " +
                         ansi_text::DescribeCharacter(*path.unstorable) +
                         ", das im ANSI-Zeichensatz nicht darstellbar ist: " + connectPath_);
  }
  // The whole path: the system opens any length the engine is given.
  ADSHANDLE handle = 0;
  CheckEngine(AdsConnect(path.bytes.c_str(), &handle), "");
  handle_ = handle;
}

void TAdsConnection::Disconnect() {
  if (!IsConnected()) return;
  const ADSHANDLE handle = handle_;
  handle_ = 0;
  CheckEngine(AdsDisconnect(handle), "");
}
