// ads_connection.h - TAdsConnection, the connection to the table engine through which tables
// are opened: a directory of the local file system (there is no server and no login).
#ifndef VELLAMOR_DATASET_ADS_CONNECTION_H
#define VELLAMOR_DATASET_ADS_CONNECTION_H

#include <cstdint>
#include <string>

class TAdsTable;

class TAdsConnection {
 public:
  TAdsConnection() = default;
  ~TAdsConnection();  // disconnects; the tables opened through it must be closed first
  TAdsConnection(const TAdsConnection&) = delete;
  TAdsConnection& operator=(const TAdsConnection&) = delete;

  const std::string& ConnectPath() const { return connectPath_; }
  // Stores the text unchanged. While connected this is refused with EDatabaseError "The
  // TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE", whatever the text.
  void SetConnectPath(const std::string& path);

  bool IsConnected() const { return handle_ != 0; }

  // Nothing when connected. Otherwise AdsConnect with the whole path (UTF-8, whatever characters
  // it holds). The path is not cut at 254 bytes: on this platform any directory that the system
  // opens works. A failure raises EAdsDatabaseError with the engine's text alone, and the
  // connection stays unconnected.
  void Connect();
  void Disconnect();  // nothing when not connected

  bool ReadOnly = false;  // every table opened through it is opened read-only

 private:
  friend class TAdsTable;                            // opens its tables through the handle
  std::uintptr_t Handle() const { return handle_; }  // the engine's handle; 0 when not connected

  std::string connectPath_;
  std::uintptr_t handle_ = 0;
};

#endif
