#pragma once
// What a button says when its connection is refused at a closed port: the
// message with the reason below it, and the log's two lines (the reason
// above the failure's), each with the memory form's time.

#include <string>

namespace dede::testing {

inline const std::string kClosedPortReason =
    "原因：无法连接到服务器（地址或端口错误，或服务器没有运行）"
    "（MySQL错误 2002：Can't connect to server on '127.0.0.1' (115)）";
inline const std::string kClosedPortMessage =
    "mysql链接失败。请检查mysql连接信息填写是否正确。\n" + kClosedPortReason;
inline const std::string kClosedPortLog = "mysql链接失败的" + kClosedPortReason +
                                          "。执行时间：2022年10月25日9时5分3秒\r\n"
                                          "mysql链接失败。请检查mysql连接信息填写是否正确。执行时间："
                                          "2022年10月25日9时5分3秒\r\n";

}  // namespace dede::testing
