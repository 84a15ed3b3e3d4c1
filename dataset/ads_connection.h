// ads_connection.h - TAdsConnection, the connection to the table engine through which tables
// are opened. It connects to the local server only and asks for no login.
#ifndef VELLAMOR_DATASET_ADS_CONNECTION_H
#define VELLAMOR_DATASET_ADS_CONNECTION_H

#include <cstdint>
#include <set>
#include <string>

class TAdsTable;

enum class TAdsServerType { stADS_LOCAL, stADS_REMOTE, stADS_AIS };
enum class TAdsCompressionType {
  ccAdsCompressionNotSet,
  ccAdsCompressInternet,
  ccAdsCompress,
  ccAdsNoCompress
};
enum class TAdsCommunicationType { ctAdsDefault, ctAdsUDPIP, ctAdsIPX, ctAdsTCPIP };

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
  void SetIsConnected(bool connected);  // true: Connect, false: Disconnect

  // Nothing when connected. Otherwise AdsConnect60 with the whole path in ANSI, the server types
  // from AdsServerTypes, an empty user and password and options 0. The path is not cut at 254
  // bytes: on this platform any directory that the system opens works. A failure raises
  // EAdsDatabaseError with the engine's text alone, and the connection stays unconnected.
  void Connect();
  void Disconnect();  // nothing when not connected

  std::set<TAdsServerType> AdsServerTypes{TAdsServerType::stADS_REMOTE};
  // Kept for the window's settings; no effect with the local server, the only one here: it
  // asks for no login and has no network traffic to compress or route.
  bool LoginPrompt = true;
  TAdsCompressionType Compression = TAdsCompressionType::ccAdsCompressionNotSet;
  TAdsCommunicationType CommunicationType = TAdsCommunicationType::ctAdsDefault;
  bool ReadOnly = false;

 private:
  friend class TAdsTable;                            // opens its tables through the handle
  std::uintptr_t Handle() const { return handle_; }  // the engine's handle; 0 when not connected

  std::string connectPath_;
  std::uintptr_t handle_ = 0;
};

#endif
