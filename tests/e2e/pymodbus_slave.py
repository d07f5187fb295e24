# A second Modbus RTU slave nobody here wrote: Debian's pymodbus, serving RTU
# frames over TCP on loopback (as a serial device server passes them). It
# prints tcp:127.0.0.1:PORT once it listens, and serves device identification
# (function 43/14), report server ID (17), diagnostics (8) and holding
# registers 0.. = 10, 11, 12, ... of unit 1 until it is stopped or SECONDS pass.
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.device import ModbusDeviceIdentification
from pymodbus.server import StartAsyncTcpServer
from pymodbus.transaction import ModbusRtuFramer

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 60


async def main():
    block = ModbusSequentialDataBlock(0, [10 + k for k in range(100)])
    store = ModbusSlaveContext(hr=block, ir=block, co=block, di=block, zero_mode=True)
    context = ModbusServerContext(slaves={1: store}, single=False)
    identity = ModbusDeviceIdentification(
        info_name={
            "VendorName": "Peer Vendor",
            "ProductCode": "PM-3",
            "MajorMinorRevision": "3.0.0",
            "VendorUrl": "http://peer.example",
            "ProductName": "pymodbus peer",
            "ModelName": "RTU over TCP",
            "UserApplicationName": "mbrtu test",
        }
    )
    server = await StartAsyncTcpServer(
        context=context, identity=identity, address=("127.0.0.1", 0), framer=ModbusRtuFramer, defer_start=True
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"tcp:127.0.0.1:{port}", flush=True)
    await asyncio.wait([task], timeout=SECONDS)


asyncio.run(main())
