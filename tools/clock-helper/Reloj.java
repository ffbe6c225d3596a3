import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/**
 * The phone-side clock helper of Zelvo Mirror, started by the PC with
 * {@code CLASSPATH=/data/local/tmp/zelvo-mirror-reloj.dex app_process / Reloj}.
 *
 * <p>Every line read on standard input is answered with one line on standard
 * output: {@link System#nanoTime()}, the monotonic clock the phone's video
 * timestamps are taken from, in decimal nanoseconds. The clock is read right
 * before the answer goes out, so the PC can take the middle of its round trip
 * as the moment of the reading. Ends when its input closes.
 */
public final class Reloj {
    private Reloj() {}

    public static void main(String[] args) throws IOException {
        BufferedReader in =
                new BufferedReader(new InputStreamReader(System.in, StandardCharsets.US_ASCII));
        PrintStream out = new PrintStream(System.out, false, "US-ASCII");
        while (in.readLine() != null) {
            out.print(System.nanoTime());
            out.print('\n');
            out.flush();
        }
    }
}
