"""A small film database on 127.0.0.1 for the web grabber's tests; prints its port.

Pages are written in Windows-1251. /index.php answers searches: "matrix" lists
candidates with and without years and links that are not films, "many" lists
25 films, "hold" lists ten films whose pages never end, "faulty" lists films
whose pages fail, "nothing" is not a result page; any other text gives one film
titled with the text searched for. /level/1/film/N/... are detail pages (film 2
lacks some rows). A path that starts with /drop, /trickle, /loop, /big, /bad,
/fail or /slow answers that way: the connection closes, a byte at a time forever,
a redirect to itself, 50 MB, bytes that are no page, a server error (500), or a
late but good answer.
"""
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CP = "cp1251"


def film_link(n, title, year=None, path=None):
    href = path or "/level/1/film/%d/id_film/%d/" % (n, n)
    row = '<tr><td><a class="all" href="%s">%s</a>,&nbsp;' % (href, title)
    if year:
        row += '<a href="/level/10/act/year/year/%s/" class="orange">%s</a>' % (year, year)
    else:
        row += '<a href="/level/4/people/%d/">someone</a>' % n
    return row + "</td></tr>\n"


def search_page(query):
    title = "Результаты поиска: " + query
    rows = []
    if query == "matrix":
        rows = [
            film_link(1, "Матрица", 1999),
            '<tr><td><a class="all" href="/level/4/people/7/">Актёр</a>,&nbsp;<a href="/x/">x</a></td></tr>\n',
            film_link(2, "Без года"),
            film_link(3, "Матрица: Перезагрузка", 2003),
            film_link(4, "Последний без года"),
        ]
    elif query == "many":
        rows = [film_link(n, "Фильм %d" % n, 1980 + n) for n in range(1, 26)]
    elif query == "hold":
        rows = [film_link(n, "Долгий %d" % n, 2000, "/trickle/id_film/%d/" % n) for n in range(1, 11)]
    elif query == "faulty":
        rows = [film_link(n, kind, 2000, "/%s/id_film/%d/" % (kind, n))
                for n, kind in enumerate(["drop", "trickle", "loop", "big", "bad", "slow"], 1)]
    elif query == "nothing":
        title = "Поиск ничего не дал"
    else:
        rows = [film_link(1, query, 2001)]
    outside = film_link(99, "Вне списка", 1990)
    return ("<html><head><title>\n  %s</title></head><body>%s\n<!-- результаты поиска -->\n"
            "<table>%s</table>\n<!-- /результаты поиска -->\n</body></html>"
            % (title, outside, "".join(rows)))


def detail_page(n):
    rows = ['<tr><td class="type">год</td><td><a href="/y/">%d</a></td></tr>' % (1998 + n)]
    if n != 2:
        rows.append('<tr><td class="type">страна</td><td><a href="/c/1/">США</a>, '
                    '<a href="/c/2/">Австралия</a></td></tr>')
    rows.append('<tr><td class="type">оригинал</td><td>The Film %d</td></tr>' % n)
    rows.append('<tr><td class="type">слоган</td><td>&laquo;Добро пожаловать&RAQUO;</td></tr>')
    if n != 2:
        rows.append('<tr><td class="type">режис' + "c" + 'ер</td><td><a href="/p/">Энди</a></td></tr>')
    about = ""
    if n != 2:
        about = ('<H2 class="t">О чём?</H2><div>\r\n\tЧеловек&nbsp;&amp; машина: &#65;&bogus; '
                 '&lt;b&gt;жирно&lt;/b&gt; <i>курсив</i> a & b;\r\n</div>'
                 '<table><tr><td class="r">Рейтинг фильма</td></tr></table>')
    return ("<html><head><title>Фильм %d</title></head><body><table>%s</table>%s</body></html>"
            % (n, "".join(rows), about))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body, code=200):
        self.send_response(code)
        self.send_header("Content-Type", "text/html; charset=windows-1251")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path, _, query = self.path.partition("?")
        kind = path.split("/")[1] if path.count("/") > 1 else ""
        try:
            if kind == "drop":
                self.connection.close()
                return
            if kind == "trickle":
                self.close_connection = True
                self.send_response(200)
                self.end_headers()
                while True:
                    self.wfile.write(b"<")
                    self.wfile.flush()
                    time.sleep(0.2)
            if kind == "loop":
                self.send_response(302)
                self.send_header("Location", self.path)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if kind == "big":
                # No length given: the size is learned only while it comes.
                self.close_connection = True
                self.send_response(200)
                self.end_headers()
                chunk = b"x" * (1 << 20)
                for _ in range(50):
                    self.wfile.write(chunk)
                return
            if kind == "bad":
                self.answer(bytes(range(256)) * 8)
                return
            if kind == "fail":
                self.answer(b"<html><title>Server error</title></html>", 500)
                return
            if kind == "slow":
                time.sleep(1)
                path = path[len("/slow"):]
            if path.endswith("/index.php"):
                find = urllib.parse.parse_qs(query, encoding=CP).get("m_act[find]", [""])[0]
                self.answer(search_page(find).encode(CP))
            elif "/film/" in path or "id_film" in path:
                n = int([p for p in path.split("/") if p.isdigit()][-1])
                self.answer(detail_page(n).encode(CP))
            else:
                self.answer(b"not here", 404)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
