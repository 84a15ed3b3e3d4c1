// ads_connection.cpp - TAdsConnection: the local server's connection.
#include "ads_connection.h"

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

void TAdsConnection::Connect() {
  if (IsConnected()) return;
  // The whole path, UTF-8 as the engine takes it: the system opens any length and any
  // characters.
  ADSHANDLE handle = 0;
  CheckEngine(AdsConnect(connectPath_.c_str(), &handle), "");
  handle_ = handle;
}

void TAdsConnection::Disconnect() {
  if (!IsConnected()) return;
  const ADSHANDLE handle = handle_;
  handle_ = 0;
  CheckEngine(AdsDisconnect(handle), "");
}
