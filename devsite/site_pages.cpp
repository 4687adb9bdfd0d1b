#include "devsite/site_pages.h"

#include <chrono>
#include <string_view>

namespace devsite::pages {
namespace {

// Escapes text for HTML element content and attribute values.
std::string escaped(std::string_view text) {
  std::string out;
  // One pass over the input, so the & of an entity just written is not escaped again: a<b&c
  // becomes a&lt;b&amp;c.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      // The bytes of multi-byte UTF-8 characters land here and pass unchanged, since none of them
      // equals an ASCII character.
      default:
        out += c;
    }
  }
  return out;
}

// Closes its own style element but leaves the head open: a page appends this after its title and
// then writes the head's end tag itself.
constexpr std::string_view kStyle = R"(<style>
html,body{margin:0;height:100%;overflow:hidden}
body{background:linear-gradient(#10293b,#08141e);color:#f4e6c4;
  font-family:"Noto Sans CJK SC","WenQuanYi Micro Hei","DejaVu Sans",sans-serif;font-size:15px}
.card{position:absolute;left:50%;top:50%;transform:translate(-50%,-50%);width:360px;padding:26px 30px;
  background:rgba(20,48,68,.92);border:2px solid #cea962;border-radius:14px;box-shadow:0 6px 24px #000a}
h1{margin:0 0 16px;font-size:22px;color:#e9c983;text-align:center;letter-spacing:2px}
label{display:block;margin:10px 0 4px;color:#bcd3de}
input,select{width:100%;box-sizing:border-box;padding:7px 9px;border-radius:6px;border:1px solid #55788c;
  background:#0b1c28;color:#f4e6c4;font-size:15px;-webkit-appearance:none;appearance:none}
button,.button{display:inline-block;margin-top:18px;width:100%;padding:9px;border:0;border-radius:7px;
  background:linear-gradient(#e0b868,#a8792e);color:#2a1608;font-weight:bold;font-size:16px;
  cursor:pointer;text-align:center;text-decoration:none}
.row{display:flex;gap:10px}.row .button{flex:1}
.note{margin-top:12px;font-size:12px;color:#7f9aa8;text-align:center}
</style>)";

// Reports where an element's centre lies in the page's view, and the view's
// size, at load and at every resize: a test points the mouse at it as a
// player would. Reports too when the element takes the keyboard and when it
// loses it.
std::string whereScript(std::string_view id) {
  const std::string i(id);
  return "<script>(function(){function report(){var e=document.getElementById('" + i +
         "');if(!e)return;var r=e.getBoundingClientRect();tell('/where?id=" + i +
         "&x='+Math.round(r.left+r.width/2)+'&y='+Math.round(r.top+r.height/2)+'&w='+"
         "window.innerWidth+'&h='+window.innerHeight+'&t='+Date.now());}"
         "window.addEventListener('load',report);window.addEventListener('resize',report);"
         "document.addEventListener('DOMContentLoaded',report);"
         "var e=document.getElementById('" +
         i +
         "');"
         "e.addEventListener('focus',function(){"
         "tell('/where?id=" +
         i +
         "&focused=1&t='+Date.now());});"
         "e.addEventListener('blur',function(){"
         "tell('/where?id=" +
         i +
         "&blurred=1&t='+Date.now());});})();"
         "</script>";
}

}  // namespace

// How the pages tell the site what happened: a request of its own, which a
// page still loading its pictures sends at once (a picture's would wait).
const char* const kTellScript =
    "<script>function tell(u){var q=new XMLHttpRequest();q.open('GET',u);q.send();}</script>";

std::string login(const std::string& host, const std::string& pid, bool autoSubmit,
                  const std::string& bootAddress, BootWay bootWay, LoginExtra extra) {
  const std::string h = escaped(host);
  const std::string boot12 =
      "http://" + host + "/kestro_gameboot.php?zoneid=12&pid=" + pid + "&qid=1001";
  std::string boot12Param;  // the same address as one query value
  for (const char c : boot12) boot12Param += c == '&' ? std::string("%26") : std::string(1, c);
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>盐泽 · 登录</title>";
  html += kStyle;
  html += kTellScript;
  html += R"(</head><body><div class="card"><h1>盐泽 · 登录</h1>
<form id="loginform" name="loginform" method="get" action="http://)" +
          h + R"(/kestro_gameboot.php">
<label for="username">账号</label><input id="username" name="username" value="player01" oninput="typed(this.value);">
<label for="password">密码</label><input id="password" name="password" type="password" value="secret">
<label for="zoneid">服务器</label><select id="zoneid" name="zoneid">
<option value="1">1区 潮汐</option><option value="2">2区 盐湖</option><option value="3">3区 白沙</option>
</select>
<input type="hidden" name="pid" value=")" +
          escaped(pid) + R"("><input type="hidden" name="qid" value="1001">
<button id="enter" type="submit">进入游戏</button></form>
<div class="row"><a class="button" id="boot12" href=")" +
          escaped(boot12) + "\">12区</a><a class=\"button\" id=\"bootframe\" " +
          "href=\"javascript:inFrame('" + escaped(boot12Param) + "')\">框架内进入</a>" +
          "<a class=\"button\" id=\"air\" href=\"http://" + h +
          "/kestro_airgameboot.php?pid=" + escaped(pid) + "&amp;qid=1001&amp;thisdomain=" + h +
          "&amp;zoneid=12&amp;agent=dev\">AIR</a></div>" +
          R"(
<div class="note">开发站点 · development site</div>)";
  if (extra == LoginExtra::SlowPicture)
    html += "<img id=\"slowpicture\" src=\"/slowpicture.png?t=" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
            "\" width=\"1\" height=\"1\" alt=\"\">";
  if (extra == LoginExtra::BusyLink)
    html += "<a class=\"button\" id=\"busy\" href=\"/busy.html\">忙碌页面</a>";
  html += "</div>";
  html += whereScript("username");
  if (extra == LoginExtra::BusyLink) html += whereScript("busy");
  // What the player types as the account goes to the site as it is typed.
  html +=
      "<script>function typed(v){tell('/typed?account='+encodeURIComponent(v)+"
      "'&t='+Date.now());}</script>";
  // A frame is made only when a frame is to go to the game-boot address.
  html +=
      "<script>function inFrame(to){var f=document.createElement('iframe');"
      "f.style.cssText='width:0;height:0;border:0';document.body.appendChild(f);"
      "f.src='http://" +
      h + "/mini/bootframe.html?to='+to;}</script>";
  if (autoSubmit)
    html +=
        "<script>window.addEventListener('load',function(){setTimeout(function(){"
        "document.getElementById('loginform').submit();},300);});</script>";
  if (!bootAddress.empty()) {
    std::string quoted;
    for (const char c : bootAddress)
      if (c != '\'' && c != '\\' && c != '<' && c != '"') quoted += c;
    if (bootWay == BootWay::InFrame)
      html += "<script>window.addEventListener('load',function(){inFrame(encodeURIComponent('" +
              quoted + "'));});</script>";
    else if (bootWay == BootWay::WhenGateOpens)
      html +=
          "<script>function askGate(){var r=new XMLHttpRequest();"
          "r.open('GET','/bootgate?t='+Date.now());r.onload=function(){"
          "if(r.responseText==='open'){location.href='" +
          quoted +
          "';}else{setTimeout(askGate,200);}};"
          "r.onerror=function(){setTimeout(askGate,200);};r.send();}"
          "window.addEventListener('load',askGate);</script>";
    else
      html +=
          "<script>window.addEventListener('load',function(){setTimeout(function(){"
          "location.href='" +
          quoted + "';},300);});</script>";
  }
  html += "</body></html>";
  return html;
}

std::string airLogin(const std::string& host, const std::string& pid, const std::string& follow) {
  const std::string h = escaped(host);
  // Already in attribute form, with entities between the parameters, so the link below takes it
  // without another round of escaping.
  const std::string query = "pid=" + escaped(pid) + "&amp;qid=1001&amp;thisdomain=" + h;
  const std::string air12 =
      "http://" + h + "/kestro_airgameboot.php?" + query + "&amp;zoneid=12&amp;agent=dev";
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>盐泽 · AIR 登录</title>";
  html += kStyle;
  html +=
      R"(</head><body><div class="card"><h1>盐泽 · AIR 客户端登录</h1>
<form id="loginform" name="loginform" method="get" action="http://)" +
      h + R"(/kestro_airgameboot.php">
<label for="username">账号</label><input id="username" name="username" value="player01">
<label for="zoneid">服务器</label><select id="zoneid" name="zoneid">
<option value="1">1区 潮汐</option><option value="2">2区 盐湖</option></select>
<input type="hidden" name="pid" value=")" +
      escaped(pid) +
      R"("><input type="hidden" name="qid" value="1001"><input type="hidden" name="thisdomain" value=")" +
      h + R"("><input type="hidden" name="agent" value="dev">
<button id="enter" type="submit">进入 AIR 客户端</button></form>
<div class="row"><a class="button" id="air12" href=")" +
      air12 + R"(">12区</a><a class="button" id="web12" href="http://)" + h +
      "/kestro_gameboot.php?zoneid=12&amp;pid=" + escaped(pid) +
      R"(&amp;qid=1001&amp;iswd=1">网页 12区</a></div>
<div class="note">开发站点 · AIR</div></div>)";
  // The value is used as an element id, so just these two link ids are accepted; with another
  // value the page stays where it is. Reading the link's href property gives the address with its
  // entities decoded, the same one a click would load.
  if (follow == "air12" || follow == "web12")
    html +=
        "<script>window.addEventListener('load',function(){setTimeout(function(){"
        "location.href=document.getElementById('" +
        follow + "').href;},300);});</script>";
  html += "</body></html>";
  return html;
}

std::string bootFrame(const std::string& address) {
  std::string quoted;
  // The same characters are dropped as for the login page's boot address, since this address also
  // sits in a single-quoted script string.
  for (const char c : address)
    if (c != '\'' && c != '\\' && c != '<' && c != '"') quoted += c;
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
         "<script>window.addEventListener('load',function(){setTimeout(function(){"
         "location.href='" +
         quoted + "';},200);});</script></body></html>";
}

std::string game(const std::string& host, const std::string& zone, const std::string& pid,
                 const std::string& qid, const std::string& autoCommand, int commandDelayMs,
                 int backAfterMs) {
  const std::string h = escaped(host);
  const std::string z = escaped(zone);
  const auto command = [](const char* id, const std::string& query, const char* caption) {
    return std::string("<a class=\"button\" id=\"") + id + "\" href=\"javascript:send('" + query +
           "')\">" + caption + "</a>";
  };
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>盐泽 " + z + "区</title>";
  html += kStyle;
  html += kTellScript;
  html += "<script>function send(query){window.open('http://" + h +
          "/client_command.html?'+query);}"
          "function counted(){var n=document.getElementById('count');"
          "n.textContent=String(Number(n.textContent)+1);"
          "tell('/keycount?n='+n.textContent);}</script></head><body>";
  html += "<div class=\"card\" style=\"width:520px\"><h1>盐泽 · " + z + "区</h1>";
  html += "<p id=\"zone\" data-zone=\"" + z + "\" data-pid=\"" + escaped(pid) + "\" data-qid=\"" +
          escaped(qid) + "\">游戏页面（开发站点）。下面的按钮向登录器发送客户端命令。</p>";
  html += "<div class=\"row\">" + command("full", "screen=full", "全屏") +
          command("fixed", "screen=1024*768", "1024×768") +
          command("small", "screen=800*600", "800×600") +
          command("free", "screen=0*0", "自由大小") + "</div>";
  html += "<div class=\"row\">" +
          command("name", "server=" + z + "&amp;playername=player01", "报告角色") +
          command("restart", "restart=1", "缓存服务") +
          "<a class=\"button\" id=\"newwindow\" href=\"http://" + h +
          "/help.html\" target=\"_blank\">新窗口</a>"
          "<a class=\"button\" id=\"back\" href=\"http://" +
          h + "/mini/login.html?\">返回登录</a></div>";
  html +=
      "<label for=\"keys\">按键计数 <span id=\"count\">0</span></label>"
      "<input id=\"keys\" onkeydown=\"counted()\">";
  // The game itself: the site's Flash movie, embedded as game pages embed theirs.
  html +=
      "<div style=\"margin-top:14px;text-align:center;line-height:0\"><embed id=\"movie\" "
      "src=\"/flash/game.swf\" type=\"application/x-shockwave-flash\" width=\"400\" "
      "height=\"300\"></div></div>";
  html += "<script>window.addEventListener('load',function(){";
  if (!autoCommand.empty()) {
    std::string quoted;
    for (const char c : autoCommand)
      if (c != '\'' && c != '\\' && c != '<') quoted += c;
    html +=
        "setTimeout(function(){send('" + quoted + "');}," + std::to_string(commandDelayMs) + ");";
  }
  if (backAfterMs > 0)
    html += "setTimeout(function(){location.href='http://" + h + "/mini/login.html?';}," +
            std::to_string(backAfterMs) + ");";
  html += "document.getElementById('keys').focus();});</script>";
  html += whereScript("keys");
  html += whereScript("full");
  html += "</body></html>";
  return html;
}

std::string airGameBoot(const std::string& zone) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>AIR client, zone " +
         escaped(zone) + "</body></html>";
}

std::string help() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>帮助</title></head>"
         "<body>帮助页面 · help page</body></html>";
}

std::string clientCommand(const std::string& query) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>client command: " +
         escaped(query) + "</body></html>";
}

std::string serverInfo(const std::string& zone, const std::string& answer) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<serverinfo>";
  const std::string name = "盐泽 " + escaped(zone) + "区 · 开发服";
  // Ends inside server_name, leaving two elements open, so an XML parser must reject it although
  // the code and the name can be read in the text.
  if (answer == "malformed") return head + "<code>1</code><server_name>" + name;
  if (answer == "nested")
    return head + "<result><data><code>1</code><server_name>" + name +
           "</server_name></data></result></serverinfo>\n";
  // For zone 12, "zone" gives code 12. Names not listed here, "emptyname" and unknown ones
  // included, get code 1.
  const std::string code = answer == "refused" ? "0" : answer == "zone" ? escaped(zone) : "1";
  return head + "<code>" + code + "</code><server_name>" +
         (answer == "emptyname" ? std::string() : name) + "</server_name></serverinfo>\n";
}

std::string flashCheck(const std::string& host, bool tooOld) {
  const std::string download = "http://" + escaped(host) + "/flashplayer/download.html";
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>flash check";
  if (tooOld)
    return html + "<script>location.href='" + download +
           "?fls_v=11.2&fls_rv=11,2,202,235%20debug';</script></body></html>";
  // The plug-in's description ("Shockwave Flash 32.0 r0") goes to the site
  // (/checkflashver/seen); one older than 11.3 is sent to the download. A
  // browser with no Flash plug-in is left alone.
  html +=
      "<script>(function(){var p=navigator.plugins&&navigator.plugins['Shockwave Flash'];"
      "var d=p?String(p.description):'';"
      "function judge(){var m=/(\\d+)\\.(\\d+)\\s*r(\\d+)/.exec(d);if(!m)return;"
      "var major=Number(m[1]),minor=Number(m[2]);"
      "if(major>11||(major==11&&minor>=3))return;"
      "location.href='" +
      download +
      "?fls_v='+major+'.'+minor+'&fls_rv='+major+','+minor+','+m[3]+',0';}"
      // The report first (an unreferenced Image may be collected before it
      // loads; a fetch is held until it ends), then the verdict.
      "fetch('/checkflashver/seen?plugin='+encodeURIComponent(d),{cache:'no-store'})"
      ".then(judge,judge);})();</script>";
  return html + "</body></html>";
}

std::string flashDownload() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>flash player "
         "download</body></html>";
}

}  // namespace devsite::pages
