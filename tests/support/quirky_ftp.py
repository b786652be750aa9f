# A pyftpdlib server for one test, with the ways of real servers that the plain one lacks: an upload cut
# halfway, uploads written under another name until they are whole, an append that writes the file anew,
# folders that take files but show and give none, names refused with 553, a listing without end, a
# greeting that turns every connection away, and a first upload refused before any of it is taken.
import argparse
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import BufferedIteratorProducer, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument('port', type=int)
parser.add_argument('root')
parser.add_argument('user')
parser.add_argument('password')
parser.add_argument('--log', help='every command received, one a line')
parser.add_argument('--cut', type=int, default=0, help='drop the first upload after this many bytes')
parser.add_argument('--temp-names', action='store_true', help='store uploads as .in.NAME until whole')
parser.add_argument('--append-replaces', action='store_true', help='APPE writes the file anew')
parser.add_argument('--write-only', action='append', default=[], help='a folder that takes files only')
parser.add_argument('--refuse-suffix', help='uploads of names ending so get 553')
parser.add_argument('--listing-bytes', type=int, help='LIST sends this many bytes of lines; -1: no end')
parser.add_argument('--busy-once', action='store_true', help='answer the first STOR with 450, taking nothing')
parser.add_argument('--greeting', help='the reply to every connection, which is then closed')
args = parser.parse_args()

cut = args.cut
busy = args.busy_once


class Cutting(DTPHandler):
    def handle_read(self):
        DTPHandler.handle_read(self)
        global cut
        if cut and self.tot_bytes_received >= cut:
            cut = 0
            self.file_obj.flush()
            self.cmd_channel.respond('426 Connection closed; transfer aborted.')
            self.close()

    handle_read_event = handle_read


class Quirky(FTPHandler):
    dtp_handler = Cutting
    final_name = None

    def handle(self):
        if args.greeting:
            self.push(args.greeting + '\r\n')
            self.close_when_done()
            return
        FTPHandler.handle(self)

    def pre_process_command(self, line, cmd, arg):
        if args.log:
            with open(args.log, 'a') as log:
                log.write(cmd + '\n')
        FTPHandler.pre_process_command(self, line, cmd, arg)

    def ftp_STOR(self, file, mode='w'):
        global busy
        if busy:
            busy = False
            self.respond('450 File busy; try again later.')
            return
        if args.refuse_suffix and file.endswith(args.refuse_suffix):
            self.respond('553 Files of this kind are not taken here.')
            return
        if args.temp_names and mode == 'w':
            self.final_name = file
            file = os.path.join(os.path.dirname(file), '.in.' + os.path.basename(file))
        return FTPHandler.ftp_STOR(self, file, mode)

    def ftp_APPE(self, file):
        return self.ftp_STOR(file, mode='w' if args.append_replaces else 'a')

    def on_file_received(self, file):
        if self.final_name:
            os.replace(file, self.final_name)
        self.final_name = None

    def on_incomplete_file_received(self, file):
        self.final_name = None

    def ftp_LIST(self, path):
        if args.listing_bytes is None:
            return FTPHandler.ftp_LIST(self, path)
        line = b'-rw-r--r--   1 owner    group        12345 Dec 15 13:00 flood.txt\r\n'

        def lines():
            sent = 0
            while args.listing_bytes < 0 or sent < args.listing_bytes:
                sent += len(line)
                yield line

        self.push_dtp_data(BufferedIteratorProducer(lines()), isproducer=True, cmd='LIST')


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm='elradfmwMT')
for folder in args.write_only:
    path = os.path.join(args.root, folder)
    os.makedirs(path, exist_ok=True)
    authorizer.override_perm(args.user, path, 'w', recursive=True)
Quirky.authorizer = authorizer
FTPServer(('127.0.0.1', args.port), Quirky).serve_forever()
