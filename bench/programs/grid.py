g = [[0] * 51 for _ in range(51)]
for k in range(1, 4001):
    for i in range(1, 51):
        row = g[i]
        for j in range(1, 51):
            row[j] = row[j] + i * j - k
s = 0
for i in range(1, 51):
    for j in range(1, 51):
        s = s + g[i][j]
print(s)
