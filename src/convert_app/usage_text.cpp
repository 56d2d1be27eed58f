#include "convert_app/usage_text.h"

#include <string_view>

#include "convert_app/crlf_lines.h"

namespace dede {
namespace {

// The project has no web site: the two address lines point at its README.
constexpr std::string_view kLines[] = {
    "本软件是一款专业转模板软件。准确转换率高达99%以上。转码有技术门槛，新手请付费找人转换。",
    "",
    "软件使用教程地址：",
    "见 dede2nuvok 项目根目录下的 README.md（本项目没有网站）",
    "",
    "需要手动先转换以下标签后再用软件批量转换文件可以保证准确无误：",
    "1、dede:channel",
    "2、dedechannelartlist",
    "3、sql",
    "4、各种表单",
    "",
    "先手动核对以上内容。再批量转换文件。可以保证基本无错。没做上面操作，直接批量转换会出现极大错误。不要浪费"
    "时间。",
    "",
    "",
    "本软件为免费软件，不收取任何费用。任何人的使用是个人行为，与作者无关。",
    "",
    "nuvokcms助手下载地址：",
    "见 dede2nuvok 项目根目录下的 README.md（本项目没有网站）",
    "各种使用教程以及疑难问题解决。请查看助手内置教程。教程位置在导航里面。",
};

}  // namespace

const std::string& usage_text() {
    static const std::string text = join_crlf_lines(kLines);
    return text;
}

}  // namespace dede
